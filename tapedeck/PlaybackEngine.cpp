// The per-sample engine: turns the inputs into a read position, fetches the frame there and
// writes the four outputs. Runs with every exception masked and rounding toward zero, so every
// conversion to an integer truncates and no result rounds up to infinity.
#include "tapedeck/FilePlayerModule.h"

#include "tapedeck/PitchTable.h"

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

constexpr float seamSpan = 1000.0f;  // frames over which the gain recovers from a seam

}  // namespace

int32_t MODULE_CDECL FilePlayerModule::processNoRepeat(void* object, int32_t bufferOffset, int32_t sampleCount)
{
    static_cast<FilePlayerModule*>(object)->play<false>(bufferOffset, sampleCount);
    return 0;
}

int32_t MODULE_CDECL FilePlayerModule::processRepeat(void* object, int32_t bufferOffset, int32_t sampleCount)
{
    static_cast<FilePlayerModule*>(object)->play<true>(bufferOffset, sampleCount);
    return 0;
}

bool FilePlayerModule::canPlay() const
{
    return gateIn && rewindIn && filePosIn && startAdjIn && endAdjIn && pitchIn && outL && outR && filePosOut
        && playLengthOut && windowL && windowR && PitchTable::entries();
}

void FilePlayerModule::countSilentSample()
{
    if (idleCount < INT32_MAX)
        ++idleCount;
    if (idleCount > blockSizeAtOpen)
        setProcessRoutine(ProcessRoutine{&processStatic, {0, 0, 0}});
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
    const float* const table = PitchTable::entries();

    for (int32_t k = bufferOffset; k < bufferOffset + sampleCount; ++k) {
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
            if (rewindMode == 1)
                position = filePos * lastFrameIndex;
            else if (playDirection == 1)
                position = endFrame;
        }
        prevRewind = rewind;

        // Gate: any non-zero value is on. A trigger plays from wherever the position stands.
        if (gate != 0.0f) {
            if (prevGate == 0.0f || gateMode == 0)
                playing = 1;
        } else if (gateMode == 0) {
            playing = 0;
        }
        prevGate = gate;

        bool played = playing && filePos == lastFilePos;
        if constexpr (!repeating)
            played = played && startFrame <= position && position <= endFrame;

        if (played) {
            double lo = startFrame;
            double hi = endFrame;
            if constexpr (repeating) {
                if (useFileLoop) {
                    lo = loopStart;
                    hi = loopEnd;
                }
                if ((playDirection == 0 && position >= hi) || (playDirection == 1 && position <= lo)) {
                    if (rewindMode == 1 && !useFileLoop)
                        position = filePos * lastFrameIndex;
                    else
                        position = playDirection == 0 ? lo : hi;
                }
            }

            // Pitch: one octave per volt through the table, linear between its entries. Inputs
            // outside the table (and NaN) leave the speed as it was.
            if (pitch != lastPitch) {
                lastPitch = pitch;
                const float x = static_cast<float>((pitch + 1.0) * 256.0);
                if (x > -1.0f && x < 512.0f) {
                    const int32_t n = static_cast<int32_t>(x);
                    const float f = x - static_cast<float>(n);
                    const float r = table[n] + (table[n + 1] - table[n]) * f;
                    increment = r * rateRatio;
                    const double span = increment * hostRate;
                    lengthScale = span > 0.0 ? 100.0 / span : 0.0;
                    playLength = (endFrame - startFrame) * lengthScale;
                    if (playDirection == 1)
                        increment = -increment;
                }
            }

            fetchFrame(position, &outL[k], &outR[k]);

            // Seam gain: a dip to 0.75 at the start of the file and at the loop bounds, recovering
            // linearly over 1000 frames, softens the click of a wrap.
            if constexpr (repeating) {
                float d = static_cast<float>(position);
                if (position > 1000.0) {
                    d = static_cast<float>(std::fabs(position - hi));
                    if (d > seamSpan)
                        d = static_cast<float>(std::fabs(position - lo));
                }
                if (d < seamSpan) {
                    const float gain = 0.75f + 0.00025f * d;
                    outL[k] *= gain;
                    outR[k] *= gain;
                }
            }

            position += increment;
        } else {
            if (filePos != lastFilePos) {
                position = filePos * (repeating ? lastFrameIndex : frameCount - 1.0);
                lastFilePos = filePos;
            }
            if constexpr (!repeating)
                playing = 0;
            outL[k] = 0.0f;
            outR[k] = 0.0f;
            countSilentSample();
        }

        filePosOut[k] = static_cast<float>(position * positionScale);
        playLengthOut[k] = static_cast<float>(playLength);
    }
}

}  // namespace tapedeck
