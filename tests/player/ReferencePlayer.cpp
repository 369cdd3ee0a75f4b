/*
 * Plays a wave file one sample at a time and reports what it would ask of its host. pinEvent
 * stores settings, loads files and picks a routine; process then runs play over a block and
 * returns the requests gathered. For a playing sample, play settles bounds, position and speed,
 * and fetchFrame interpolates from a window of frames that the refill methods reload once the
 * position leaves it. Position, increment and idle count carry over between calls, so events and
 * blocks must arrive in the host's order.
 */
#include "ReferencePlayer.h"

#include "platform/FpuMode.h"

#include <climits>
#include <cmath>

namespace playertest {

namespace {

constexpr int32_t windowFrames = 1024;
constexpr int32_t lastSlot = windowFrames - 1;

enum Opcode : int32_t { setPinStatus = 0, getSampleClock = 3, sleep = 10, processRoutineChanged = 22 };

// A NaN File Pos would never equal lastFilePos and so would silence each sample; zero keeps the
// comparison and the bounds usable.
float finiteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

float interpolate(const std::vector<float>& window, int32_t n, double f)
{
    return static_cast<float>(window[n] + (window[n + 1] - window[n]) * f);
}

void clearSlots(std::vector<float>& window, int32_t from, int32_t to)
{
    for (int32_t j = from; j < to; ++j)
        window[j] = 0.0f;
}

}  // namespace

ReferencePlayer::ReferencePlayer(float sampleRate, int32_t blockSize)
    : blockSize(blockSize), hostRate(sampleRate), windowL(windowFrames, 0.0f), windowR(windowFrames, 0.0f),
      blockSizeAtOpen(blockSize)
{
    // Entry 384 gives 2^0 = 1, normal speed. The 513th entry is the upper neighbour when play
    // interpolates from entry 511.
    for (int32_t i = 0; i < 513; ++i)
        pitchTable.push_back(static_cast<float>(std::pow(2.0, (i * (1.0 / 256.0) - 1.0) * 10.0 - 5.0)));
}

void ReferencePlayer::pinEvent(int32_t pin, int32_t status, int16_t enumValue, const std::string& fileName)
{
    if (pin < 0 || pin > 15)
        return;
    switch (pin) {
    case 2: loadFile(fileName); break;
    case 7: playDirection = enumValue; changeDirection(); break;
    case 8: repeat = enumValue; break;
    case 9: useFileLoop = enumValue; break;
    case 10: rewindMode = enumValue; break;
    case 11: gateMode = enumValue; break;
    default: break;
    }
    if (pin < 12)
        statuses[pin] = status;
    // The routine is chosen after the new value is stored, so a Repeat change takes effect here.
    // Status 1 counts for this one choice and then drops to 0.
    selectRoutine();
    if (pin < 12 && status == 1)
        statuses[pin] = 0;
}

void ReferencePlayer::selectRoutine()
{
    int32_t highest = 1;
    for (int32_t s : statuses)
        if (s > highest)
            highest = s;
    if (highest >= 2)
        setRoutine(repeat ? Routine::repeat : Routine::noRepeat);
    else
        setRoutine(Routine::statics);
}

void ReferencePlayer::setRoutine(Routine next)
{
    if (next == routine)
        return;
    routine = next;
    requests.push_back({processRoutineChanged, 0, 0});
}

std::vector<ModelRequest> ReferencePlayer::process(const ModelPins& pins, int32_t bufferOffset, int32_t sampleCount)
{
    // This also drops a routine change recorded by pinEvent, so the result holds requests made
    // during this call alone.
    requests.clear();
    // play may switch the routine midway; the block still finishes, and is judged for sleep, under
    // the routine it began with.
    const Routine called = routine;
    play(called == Routine::statics ? repeat != 0 : called == Routine::repeat, pins, bufferOffset, sampleCount);
    if (called == Routine::statics && idleCount > static_cast<int64_t>(blockSize) + 1000) {
        idleCount = 0;
        for (int32_t pin = 12; pin <= 15; ++pin) {
            requests.push_back({getSampleClock, 0, 0});
            requests.push_back({setPinStatus, pin, 1});
        }
        requests.push_back({sleep, 0, 0});
    }
    return requests;
}

void ReferencePlayer::countSilentSample()
{
    if (idleCount < INT32_MAX)
        ++idleCount;
    // With blocks of 64, the 65th silent sample in a row selects statics; process asks for sleep
    // once a statics call ends with the count above 1064.
    if (idleCount > blockSizeAtOpen)
        setRoutine(Routine::statics);
}

void ReferencePlayer::play(bool repeating, const ModelPins& pins, int32_t bufferOffset, int32_t sampleCount)
{
    if (sampleCount <= 0)
        return;
    const platform::FpuMode caller = platform::currentFpuMode();
    // Single-precision results in the loop round toward zero, so the order and width of each
    // operation below affect the output bits.
    const platform::ScopedFpuMode mode(platform::truncatingFpuMode(caller), caller);

    for (int32_t k = bufferOffset; k < bufferOffset + sampleCount; ++k) {
        const float gate = pins.gate[k];
        const float rewind = pins.rewind[k];
        const float filePos = finiteOrZero(pins.filePos[k]);
        const float startAdj = finiteOrZero(pins.startAdj[k]);
        const float endAdj = finiteOrZero(pins.endAdj[k]);
        const float pitch = pins.pitch[k];

        startFrame = startAdj * lastFrameIndex;
        if (startFrame < 0.0)
            startFrame = 0.0;
        endFrame = endAdj * lastFrameIndex;
        if (endFrame > lastFrameIndex)
            endFrame = lastFrameIndex;
        playLength = (endFrame - startFrame) * lengthScale;

        // A rewind acts on the step from zero to nonzero, not while the input is held. Mode 1
        // takes precedence over the direction.
        if (rewind != 0.0f && prevRewind == 0.0f) {
            position = startFrame;
            if (rewindMode == 1)
                position = filePos * lastFrameIndex;
            else if (playDirection == 1)
                position = endFrame;
        }
        prevRewind = rewind;

        // In gate mode 0 playing follows the gate; in other modes a rising edge starts play and
        // release does not end it.
        if (gate != 0.0f) {
            if (prevGate == 0.0f || gateMode == 0)
                playing = 1;
        } else if (gateMode == 0) {
            playing = 0;
        }
        prevGate = gate;

        // A changed File Pos costs one silent sample: the else branch moves the position, and
        // Repeat On resumes at the next sample.
        bool played = playing && filePos == lastFilePos;
        if (!repeating)
            played = played && startFrame <= position && position <= endFrame;

        if (played) {
            double lo = startFrame;
            double hi = endFrame;
            if (repeating) {
                if (useFileLoop) {
                    lo = loopStart;
                    hi = loopEnd;
                }
                // Wrapping comes before the fetch, so forward play never sounds from hi itself:
                // with lo 0 and hi 2999, position 2999 becomes 0. Any overshoot is dropped.
                if ((playDirection == 0 && position >= hi) || (playDirection == 1 && position <= lo)) {
                    if (rewindMode == 1 && !useFileLoop)
                        position = filePos * lastFrameIndex;
                    else
                        position = playDirection == 0 ? lo : hi;
                }
            }

            if (pitch != lastPitch) {
                lastPitch = pitch;
                const float x = static_cast<float>((pitch + 1.0) * 256.0);
                // Pitch 0.5 gives x = 384 and speed 1. Outside this range, or for NaN, the
                // previous increment stays. Values between -1 and 0 truncate to n = 0 with a
                // negative f, extending the first segment downwards.
                if (x > -1.0f && x < 512.0f) {
                    const int32_t n = static_cast<int32_t>(x);
                    const float f = x - static_cast<float>(n);
                    const float r = pitchTable[n] + (pitchTable[n + 1] - pitchTable[n]) * f;
                    increment = r * rateRatio;
                    // The span is taken before reverse play negates the increment, so it stays
                    // positive. At 44100 frames per second, a range of 44100 frames gives a play
                    // length of 100.
                    const double span = increment * hostRate;
                    lengthScale = span > 0.0 ? 100.0 / span : 0.0;
                    playLength = (endFrame - startFrame) * lengthScale;
                    if (playDirection == 1)
                        increment = -increment;
                }
            }

            fetchFrame(position, &pins.left[k], &pins.right[k]);

            if (repeating) {
                // The gain climbs from 0.75 at a seam to 1 at 1000 frames away; d = 400 gives
                // 0.85. Up to position 1000 the distance is measured from frame 0, whatever lo is.
                float d = static_cast<float>(position);
                if (position > 1000.0) {
                    d = static_cast<float>(std::fabs(position - hi));
                    if (d > 1000.0f)
                        d = static_cast<float>(std::fabs(position - lo));
                }
                if (d < 1000.0f) {
                    const float gain = 0.75f + 0.00025f * d;
                    pins.left[k] *= gain;
                    pins.right[k] *= gain;
                }
            }

            position += increment;
        } else {
            if (filePos != lastFilePos) {
                // The two factors differ when no frames are loaded (0 against -1) and after
                // endOfData has lowered frameCount but not lastFrameIndex.
                position = filePos * (repeating ? lastFrameIndex : frameCount - 1.0);
                lastFilePos = filePos;
            }
            if (!repeating)
                playing = 0;
            pins.left[k] = 0.0f;
            pins.right[k] = 0.0f;
            countSilentSample();
        }

        // The position has already advanced: in a 3000-frame file at speed 1, the sample that
        // plays frame 2998 reports 1.0.
        pins.filePosOut[k] = static_cast<float>(position * positionScale);
        pins.playLength[k] = static_cast<float>(playLength);
    }
}

void ReferencePlayer::fetchFrame(double p, float* left, float* right)
{
    // windowEnd is exclusive and leaves slot n + 1 inside the buffer. An empty window has equal
    // bounds and matches no position.
    if (windowStart <= p && p < windowEnd) {
        const double d = p - windowStart;
        const int32_t n = static_cast<int32_t>(d);
        const double f = d - n;
        *left = interpolate(windowL, n, f);
        *right = interpolate(windowR, n, f);
        idleCount = 0;
        return;
    }
    // The negated test also sends NaN here, before the conversion to an integer. These samples
    // count as idle but do not switch the routine themselves.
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

void ReferencePlayer::refillForward(int32_t h, double f, float* left, float* right)
{
    int32_t held;
    bool full;
    // Slot 1023 already holds frame windowEnd, so it moves to slot 0 and reading resumes one frame
    // later. After a window from 0, h = 1023 and the read starts at frame 1024.
    if (seamHeld && h == windowEnd) {
        windowL[0] = windowL[lastSlot];
        windowR[0] = windowR[lastSlot];
        waveFile->seekFrame(h + 1);
        const int32_t u = waveFile->readFrames(windowL.data() + 1, windowR.data() + 1, lastSlot);
        held = u > 0 ? u + 1 : 1;
        full = u == lastSlot;
    } else {
        waveFile->seekFrame(h);
        const int32_t u = waveFile->readFrames(windowL.data(), windowR.data(), windowFrames);
        if (u <= 0) {
            endOfData(h, left, right);
            return;
        }
        held = u;
        full = u == windowFrames;
    }
    windowStart = h;
    if (full) {
        windowEnd = h + lastSlot;
    } else {
        // Zeros after the data let the last frame fade into silence. For 3000 frames and h = 2046,
        // 953 frames are read, 954 are held, and position 2999.5 blends frame 2999 with the zero
        // in slot 954.
        clearSlots(windowL, held, windowFrames);
        clearSlots(windowR, held, windowFrames);
        windowEnd = h + held;
    }
    seamHeld = full;
    *left = interpolate(windowL, 0, f);
    *right = interpolate(windowR, 0, f);
    idleCount = 0;
}

void ReferencePlayer::refillBackward(int32_t h, double f, float* left, float* right)
{
    int32_t count = windowFrames;
    // Frame h + 1 is the old slot 0; it must be saved to the last slot before the read overwrites
    // it.
    if (h == windowStart - 1) {
        windowL[lastSlot] = windowL[0];
        windowR[lastSlot] = windowR[0];
        count = lastSlot;
    }
    // Frame h lands in slot 1022 with h + 1 behind it: h = 3000 reads from 1978, then h = 1977
    // reads 1023 frames from 955. Near the start s stops at 0.
    const int32_t s = h - (lastSlot - 1) < 0 ? 0 : h - (lastSlot - 1);
    waveFile->seekFrame(s);
    const int32_t u = waveFile->readFrames(windowL.data(), windowR.data(), count);
    if (u <= 0) {
        endOfData(h, left, right);
        return;
    }
    clearSlots(windowL, u, count);
    clearSlots(windowR, u, count);
    windowStart = s;
    windowEnd = h + 1;
    // With s held at 0 the last slot need not be frame windowEnd: for h = 10 it is frame 1023, not
    // 11. A forward refill must therefore read afresh.
    seamHeld = false;
    const int32_t j = h - s;
    *left = interpolate(windowL, j, f);
    *right = interpolate(windowR, j, f);
    idleCount = 0;
}

void ReferencePlayer::endOfData(int32_t h, float* left, float* right)
{
    // Later positions from h on are silent without another read, while the start and end bounds
    // keep using lastFrameIndex.
    frameCount = h;
    positionScale = frameCount > 1 ? 1.0 / (frameCount - 1.0) : 0.0;
    *left = 0.0f;
    *right = 0.0f;
}

void ReferencePlayer::loadFile(const std::string& name)
{
    waveFile.reset();
    // Everything tied to the old file is cleared before parsing, so a refused name leaves an empty
    // window and no frames, which plays as silence.
    position = 0.0;
    windowStart = 0;
    windowEnd = 0;
    seamHeld = false;
    lastFrameIndex = 0.0;
    playing = 0;
    positionScale = 0.0;
    frameCount = 0;
    lastPitch = 0.0f;

    waveFile = std::make_unique<tapedeck::WaveFile>();
    if (name.size() >= 300 || waveFile->parse(name.c_str()) != tapedeck::WaveFile::parseUsable)
        return;
    const int32_t frames = waveFile->countFrames();
    frameCount = frames > 0 ? frames : 0;
    if (frameCount > 1) {
        lastFrameIndex = frameCount - 1.0;
        positionScale = 1.0 / (frameCount - 1.0);
    }
    const int32_t oldRate = fileRate;
    fileRate = waveFile->formatSampleRate();
    // The scale varies inversely with the file rate, so going from 44100 to 22050 doubles it
    // without waiting for a new pitch.
    if (oldRate != fileRate && fileRate != 0)
        lengthScale *= static_cast<double>(oldRate) / fileRate;
    rateRatio = hostRate > 0.0 && std::isfinite(hostRate) ? fileRate / hostRate : 1.0;
    loopStart = waveFile->firstLoopStart();
    loopEnd = waveFile->firstLoopEnd();
    if (loopEnd <= 0.0)
        loopEnd = lastFrameIndex;
}

void ReferencePlayer::changeDirection()
{
    if ((playDirection == 1 && increment > 0.0) || (playDirection == 0 && increment < 0.0))
        increment = -increment;
    // The bounds are those of the last processed sample. The end is tested second, so it wins if
    // the start lies beyond it.
    if (position < startFrame)
        position = startFrame;
    if (position > endFrame)
        position = endFrame;
}

}  // namespace playertest
