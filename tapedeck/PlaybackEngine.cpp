// The playback engine: for every output sample the six inputs become a read position in the file,
// the sample window serves the frame there and the four outputs are written. playSample is the
// engine, one sample in the order of its steps; playEachSample drives it through a block, and the
// steady runs (SteadyRuns.cpp) drive it past the samples whose inputs hold still. It runs with
// every exception masked and rounding toward zero, so every conversion to an integer truncates
// and no result rounds up to infinity.
#include "tapedeck/FilePlayerModule.h"

#include "tapedeck/PitchTable.h"
#include "tapedeck/SteadyRuns.h"

#include <cmath>
#include <initializer_list>

namespace tapedeck {

namespace {

// Start Adj, End Adj and File Pos scale positions; a value that is not a number or infinite
// would make them so and is read as 0 V.
float finiteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

}  // namespace

int32_t MODULE_CDECL FilePlayerModule::processNoRepeat(void* object, int32_t bufferOffset, int32_t sampleCount) noexcept
{
    static_cast<FilePlayerModule*>(object)->play<false>(bufferOffset, sampleCount);
    return 0;
}

int32_t MODULE_CDECL FilePlayerModule::processRepeat(void* object, int32_t bufferOffset, int32_t sampleCount) noexcept
{
    static_cast<FilePlayerModule*>(object)->play<true>(bufferOffset, sampleCount);
    return 0;
}

template <bool repeating>
void FilePlayerModule::play(int32_t bufferOffset, int32_t sampleCount)
{
    if (sampleCount <= 0)
        return;
    const platform::ScopedFpuMode mode(processingFpuMode, savedFpuMode);
    if (!canPlay()) {
        playSilence(bufferOffset, sampleCount);
        return;
    }
    // Steady runs read inputs ahead, which outputs laid over them would not hold yet.
    const int32_t end = bufferOffset + sampleCount;
    if (driving == Driving::steadyRuns && !outputsFeedInputs(bufferOffset, end))
        playSteadyRuns<repeating>(bufferOffset, end);
    else
        playEachSample<repeating>(bufferOffset, end);
}

template <bool repeating>
bool FilePlayerModule::playSample(int32_t k)
{
    const float gate = gateIn[k];
    const float rewind = rewindIn[k];
    const float filePos = finiteOrZero(filePosIn[k]);
    const float startAdj = finiteOrZero(startAdjIn[k]);
    const float endAdj = finiteOrZero(endAdjIn[k]);
    const float pitch = pitchIn[k];

    // Range: no clamping beyond the ends of the file; start may lie past end.
    startFrame = startAdj * lastFrameIndex;
    if (startFrame < 0.0)
        startFrame = 0.0;
    endFrame = endAdj * lastFrameIndex;
    if (endFrame > lastFrameIndex)
        endFrame = lastFrameIndex;
    playLength = (endFrame - startFrame) * lengthScale;

    // Rewind on any change away from exactly 0.
    if (rewind != 0.0f && prevRewind == 0.0f) {
        position = startFrame;
        if (rewindMode == rewindFilePos)
            position = filePos * lastFrameIndex;
        else if (playDirection == reverse)
            position = endFrame;
    }
    prevRewind = rewind;

    // Gate: any non-zero value is on. A trigger plays from wherever the position stands.
    if (gate != 0.0f) {
        if (prevGate == 0.0f || gateMode == gateOffOn)
            playing = 1;
    } else if (gateMode == gateOffOn) {
        playing = 0;
    }
    prevGate = gate;

    // Decide: File Pos acts only on a silent sample, so a change of it is never played.
    bool played = playing && filePos == lastFilePos;
    if (!repeating)
        played = played && startFrame <= position && position <= endFrame;

    if (played) {
        // Repeat wrap, over the file's loop or the range: to File Pos or to the bound behind.
        const double lo = repeating && useFileLoop ? loopStart : startFrame;
        const double hi = repeating && useFileLoop ? loopEnd : endFrame;
        if (repeating && reachedBound(playDirection, position, lo, hi)) {
            if (rewindMode == rewindFilePos && !useFileLoop)
                position = filePos * lastFrameIndex;
            else
                position = playDirection == forward ? lo : hi;
        }

        // Pitch: one octave per volt through the table, linear between its entries. Inputs
        // outside the table (and NaN) leave the speed as it was.
        if (pitch != lastPitch) {
            lastPitch = pitch;
            const float* const table = PitchTable::entries();
            const float        x = static_cast<float>((pitch + 1.0) * 256.0);
            if (x > -1.0f && x < 512.0f) {
                const int32_t n = static_cast<int32_t>(x);
                const float   f = x - static_cast<float>(n);
                const float   r = table[n] + (table[n + 1] - table[n]) * f;
                increment = r * rateRatio;
                const double span = increment * hostRate;
                lengthScale = span > 0.0 ? 100.0 / span : 0.0;
                playLength = (endFrame - startFrame) * lengthScale;
                if (playDirection == reverse)
                    increment = -increment;
            }
        }

        // Fetch, soften a seam, advance.
        fetchFrame(position, &outL[k], &outR[k]);
        if (repeating)
            applySeamGain(position, lo, hi, &outL[k], &outR[k]);
        position += increment;
    } else {
        // A File Pos change moves the position; Repeat Off stops; the module may go static.
        if (filePos != lastFilePos) {
            position = filePos * (repeating ? lastFrameIndex : frameCount - 1.0);
            lastFilePos = filePos;
        }
        if (!repeating)
            playing = 0;
        outL[k] = 0.0f;
        outR[k] = 0.0f;
        countSilentSample();
    }

    filePosOut[k] = static_cast<float>(position * positionScale);
    playLengthOut[k] = static_cast<float>(playLength);
    return played;
}

template <bool repeating>
void FilePlayerModule::playEachSample(int32_t begin, int32_t end)
{
    for (int32_t k = begin; k < end; ++k)
        playSample<repeating>(k);
}

// The steady runs play every sample whose inputs move through these.
template bool FilePlayerModule::playSample<false>(int32_t k);
template bool FilePlayerModule::playSample<true>(int32_t k);

void FilePlayerModule::fetchFrame(double p, float* left, float* right)
{
    const SampleWindow::Frames frames = window.frames();
    if (frames.holds(p)) {
        frames.at(p, left, right);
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

    // Refill in the direction of play.
    const int32_t h = static_cast<int32_t>(p);
    const bool delivered = increment > 0.0 ? window.refillForward(*waveFile, h) : window.refillBackward(*waveFile, h);
    if (!delivered) {
        endOfData(h);
        *left = 0.0f;
        *right = 0.0f;
        return;
    }
    window.frames().at(p, left, right);
    idleCount = 0;
}

// Nothing delivered: the usable data ends at frame h.
void FilePlayerModule::endOfData(int32_t h)
{
    frameCount = h;
    positionScale = frameCount > 1 ? 1.0 / (frameCount - 1.0) : 0.0;
}

bool FilePlayerModule::canPlay() const
{
    return gateIn && rewindIn && filePosIn && startAdjIn && endAdjIn && pitchIn && outL && outR && filePosOut &&
           playLengthOut && window.allocated() && PitchTable::entries();
}

inline void FilePlayerModule::countSilentSample()
{
    const ProcessRoutine staticRoutine{&processStatic, {0, 0, 0}};
    if (idleCount < INT32_MAX)
        ++idleCount;
    if (idleCount > blockSizeAtOpen && !(currentProcessRoutine() == staticRoutine))
        setProcessRoutine(staticRoutine);
}

void FilePlayerModule::playSilence(int32_t bufferOffset, int32_t sampleCount)
{
    for (float* out : {outL, outR, filePosOut, playLengthOut}) {
        if (!out)
            continue;
        for (int32_t i = 0; i < sampleCount; ++i)
            out[bufferOffset + i] = 0.0f;
    }
    for (int32_t i = 0; i < sampleCount; ++i)
        countSilentSample();
}

}  // namespace tapedeck
