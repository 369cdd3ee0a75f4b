#include "tapedeck/SampleWindow.h"

#include "tapedeck/WaveFile.h"

#include <new>

namespace tapedeck {

namespace {

constexpr int32_t lastSlot = SampleWindow::windowFrames - 1;

// Slots a short read left unfilled hold no frame of this file: they read as silence, never as
// whatever an earlier file left there.
void clearSlots(float* window, int32_t from, int32_t to)
{
    for (int32_t j = from; j < to; ++j)
        window[j] = 0.0f;
}

}  // namespace

SampleWindow::~SampleWindow()
{
    delete[] windowL;
    delete[] windowR;
}

void SampleWindow::allocate()
{
    if (!windowL)
        windowL = new (std::nothrow) float[windowFrames]();
    if (!windowR)
        windowR = new (std::nothrow) float[windowFrames]();
}

void SampleWindow::empty()
{
    windowStart = 0;
    windowEnd = 0;
    seamHeld = false;
}

// Fills the window from frame h onward. Running on from a full window, slot 1023 already holds
// frame h and moves to slot 0; otherwise all 1024 slots are read. When the data ends inside the
// window, the window covers every frame delivered, and the partner of the last one reads as
// silence.
bool SampleWindow::refillForward(WaveFile& file, int32_t h)
{
    int32_t held;
    bool    full;
    if (seamHeld && h == windowEnd) {
        windowL[0] = windowL[lastSlot];
        windowR[0] = windowR[lastSlot];
        file.seekFrame(h + 1);
        const int32_t u = file.readFrames(windowL + 1, windowR + 1, lastSlot);
        held = u > 0 ? u + 1 : 1;
        full = u == lastSlot;
    } else {
        file.seekFrame(h);
        const int32_t u = file.readFrames(windowL, windowR, windowFrames);
        if (u <= 0)
            return false;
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
    return true;
}

// Fills the window with the frames up to h + 1, h landing in slot 1022 (or in slot h when the
// window starts at frame 0). Running on downward from the window, its first frame, which is
// frame h + 1, moves to slot 1023 and is not read again.
bool SampleWindow::refillBackward(WaveFile& file, int32_t h)
{
    int32_t count = windowFrames;
    if (h == windowStart - 1) {
        windowL[lastSlot] = windowL[0];
        windowR[lastSlot] = windowR[0];
        count = lastSlot;
    }
    const int32_t s = h - (lastSlot - 1) < 0 ? 0 : h - (lastSlot - 1);
    file.seekFrame(s);
    const int32_t u = file.readFrames(windowL, windowR, count);
    if (u <= 0)
        return false;
    clearSlots(windowL, u, count);
    clearSlots(windowR, u, count);

    windowStart = s;
    windowEnd = h + 1;
    seamHeld = false;
    return true;
}

}  // namespace tapedeck
