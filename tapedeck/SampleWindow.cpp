// The sample window: 1024 frames per channel held in memory, served with linear interpolation
// and refilled from the file in the direction of play. A refill that runs on past the window's
// edge keeps the frame at the seam by copying its slot instead of reading it again.
#include "tapedeck/FilePlayerModule.h"

#include "tapedeck/WaveFile.h"

namespace tapedeck {

namespace {

constexpr int32_t lastSlot = FilePlayerModule::windowFrames - 1;

// Slots a short read left unfilled hold no frame of this file: they read as silence, never as
// whatever an earlier file left there.
void clearSlots(float* window, int32_t from, int32_t to)
{
    for (int32_t j = from; j < to; ++j)
        window[j] = 0.0f;
}

}  // namespace

void FilePlayerModule::fetchFrame(double p, float* left, float* right)
{
    if (windowStart <= p && p < windowEnd) {
        const double d = p - windowStart;
        const int32_t n = static_cast<int32_t>(d);
        const double f = d - n;
        *left = interpolate(windowL, n, f);
        *right = interpolate(windowR, n, f);
        idleCount = 0;
        return;
    }

    // Outside the file, NaN included: silence, without touching the file.
    if (!(p >= 0.0 && p < frameCount)) {
        *left = 0.0f;
        *right = 0.0f;
        if (idleCount < INT32_MAX)
            ++idleCount;
        return;
    }

    const int32_t h = static_cast<int32_t>(p);
    const double f = p - h;
    if (increment > 0.0)
        refillForward(h, f, left, right);
    else
        refillBackward(h, f, left, right);
}

// Fills the window from frame h onward. Running on from a full window, slot 1023 already holds
// frame h and moves to slot 0; otherwise all 1024 slots are read. When the data ends inside the
// window, the window covers every frame delivered, and the partner of the last one reads as
// silence.
void FilePlayerModule::refillForward(int32_t h, double f, float* left, float* right)
{
    int32_t held;
    bool full;
    if (seamHeld && h == windowEnd) {
        windowL[0] = windowL[lastSlot];
        windowR[0] = windowR[lastSlot];
        waveFile->seekFrame(h + 1);
        const int32_t u = waveFile->readFrames(windowL + 1, windowR + 1, lastSlot);
        held = u > 0 ? u + 1 : 1;
        full = u == lastSlot;
    } else {
        waveFile->seekFrame(h);
        const int32_t u = waveFile->readFrames(windowL, windowR, windowFrames);
        if (u <= 0) {
            endOfData(h, left, right);
            return;
        }
        held = u;
        full = u == windowFrames;
    }

    windowStart = h;
    if (full) {
        windowEnd = h + lastSlot;  // the last frame read serves only as the partner of the one before
    } else {
        clearSlots(windowL, held, windowFrames);
        clearSlots(windowR, held, windowFrames);
        windowEnd = h + held;
    }
    seamHeld = full;
    *left = interpolate(windowL, 0, f);
    *right = interpolate(windowR, 0, f);
    idleCount = 0;
}

// Fills the window with the frames up to h + 1, h landing in slot 1022 (or in slot h when the
// window starts at frame 0). Running on downward from the window, its first frame, which is
// frame h + 1, moves to slot 1023 and is not read again.
void FilePlayerModule::refillBackward(int32_t h, double f, float* left, float* right)
{
    int32_t count = windowFrames;
    if (h == windowStart - 1) {
        windowL[lastSlot] = windowL[0];
        windowR[lastSlot] = windowR[0];
        count = lastSlot;
    }
    const int32_t s = h - (lastSlot - 1) < 0 ? 0 : h - (lastSlot - 1);
    waveFile->seekFrame(s);
    const int32_t u = waveFile->readFrames(windowL, windowR, count);
    if (u <= 0) {
        endOfData(h, left, right);
        return;
    }
    clearSlots(windowL, u, count);
    clearSlots(windowR, u, count);

    windowStart = s;
    windowEnd = h + 1;
    seamHeld = false;
    const int32_t j = h - s;
    *left = interpolate(windowL, j, f);
    *right = interpolate(windowR, j, f);
    idleCount = 0;
}

// Nothing delivered: the usable data ends at frame h. The window stays as it was.
void FilePlayerModule::endOfData(int32_t h, float* left, float* right)
{
    frameCount = h;
    positionScale = frameCount > 1 ? 1.0 / (frameCount - 1.0) : 0.0;
    *left = 0.0f;
    *right = 0.0f;
}

}  // namespace tapedeck
