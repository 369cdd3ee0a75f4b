// The per-sample engine: turns the inputs into a read position, fetches the frame there and
// writes the four outputs. Runs with every exception masked and rounding toward zero, so every
// conversion to an integer truncates and no result rounds up to infinity.
//
// Inputs mostly hold still for long stretches. A sample whose inputs repeat the bits of the one
// before skips the steps that only an input change can move (range, rewind, gate edge), and
// steady play from the window runs in a loop of its own where only the position moves. Each is
// the same arithmetic in the same order as the full step, so the outputs keep every bit.
#include "tapedeck/FilePlayerModule.h"

#include "tapedeck/PitchTable.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// An input counts as held when its bits repeat: NaN, -0.0 and +0.0 are told apart this way.
uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// How many samples of `in` from `from` on, before `end`, carry `bits`; eight at a time while
// they last, which costs a small part of a test per sample.
int32_t heldFor(const float* in, int32_t from, int32_t end, uint32_t bits)
{
    const __m128i held = _mm_set1_epi32(static_cast<int32_t>(bits));
    int32_t k = from;
    for (; k + 8 <= end; k += 8) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k + 4));
        const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(low, held), _mm_cmpeq_epi32(high, held));
        if (_mm_movemask_epi8(same) != 0xFFFF)
            break;
    }
    while (k < end && bitsOf(in[k]) == bits)
        ++k;
    return k - from;
}

// The frames at `position`, which the window holds: slot n and its partner, f of the way between.
void fromWindow(const float* windowL, const float* windowR, double windowStart, double position, float* left,
                float* right)
{
    const double d = position - windowStart;
    const int32_t n = static_cast<int32_t>(d);
    const double f = d - n;
    *left = interpolate(windowL, n, f);
    *right = interpolate(windowR, n, f);
}

// Seam gain (Repeat On): a dip to 0.75 at the start of the file and at the loop bounds lo and hi,
// recovering linearly over 1000 frames, softens the click of a wrap.
void applySeamGain(double position, double lo, double hi, float* left, float* right)
{
    float d = static_cast<float>(position);
    if (position > 1000.0) {
        d = static_cast<float>(std::fabs(position - hi));
        if (d > seamSpan)
            d = static_cast<float>(std::fabs(position - lo));
    }
    if (d < seamSpan) {
        const float gain = 0.75f + 0.00025f * d;
        *left *= gain;
        *right *= gain;
    }
}

// True when an output buffer starts inside an input's samples of the block, past the input's
// own start: the input then reads outputs written earlier in the block, so it must be read
// sample by sample, after those writes.
bool outputsFeedInputs(const float* const (&inputs)[6], float* const (&outputs)[4], int32_t from, int32_t end)
{
    for (const float* in : inputs) {
        for (const float* out : outputs) {
            const auto i = reinterpret_cast<uintptr_t>(in);
            const auto o = reinterpret_cast<uintptr_t>(out);
            if (o > i && o + from * sizeof(float) < i + end * sizeof(float))
                return true;
        }
    }
    return false;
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

// The state the engine carries from sample to sample, and what it needs of the sample window. A
// block runs on this copy in locals: as far as the compiler knows, the host's float buffers might
// overlap the module's fields, which would then be reloaded after every store of an output.
struct FilePlayerModule::EngineState {
    double  startFrame;
    double  endFrame;
    double  position;
    double  increment;
    double  playLength;
    double  lengthScale;
    float   prevRewind;
    float   prevGate;
    float   lastFilePos;
    float   lastPitch;
    uint8_t playing;
    int32_t idleCount;

    // Changed only by a fetch outside the window, which refills it or moves the end of the file.
    const float* windowL;
    const float* windowR;
    double       windowStart;
    double       windowEnd;
    int32_t      frameCount;
    double       positionScale;

    explicit EngineState(const FilePlayerModule& m)
        : startFrame(m.startFrame), endFrame(m.endFrame), position(m.position), increment(m.increment),
          playLength(m.playLength), lengthScale(m.lengthScale), prevRewind(m.prevRewind), prevGate(m.prevGate),
          lastFilePos(m.lastFilePos), lastPitch(m.lastPitch), playing(m.playing), idleCount(m.idleCount),
          windowL(m.windowL), windowR(m.windowR)
    {
        takeWindow(m);
    }

    void storeInto(FilePlayerModule& m) const
    {
        m.startFrame = startFrame;
        m.endFrame = endFrame;
        m.position = position;
        m.increment = increment;
        m.playLength = playLength;
        m.lengthScale = lengthScale;
        m.prevRewind = prevRewind;
        m.prevGate = prevGate;
        m.lastFilePos = lastFilePos;
        m.lastPitch = lastPitch;
        m.playing = playing;
        m.idleCount = idleCount;
    }

    void takeWindow(const FilePlayerModule& m)
    {
        windowStart = m.windowStart;
        windowEnd = m.windowEnd;
        frameCount = m.frameCount;
        positionScale = m.positionScale;
        idleCount = m.idleCount;
    }

    // The frame at the position: served here while the window holds it, else by fetchFrame, which
    // reads the direction of play and keeps the count of silent samples in the fields.
    void fetch(FilePlayerModule& m, float* left, float* right)
    {
        if (windowStart <= position && position < windowEnd) {
            fromWindow(windowL, windowR, windowStart, position, left, right);
            idleCount = 0;
            return;
        }
        m.increment = increment;
        m.idleCount = idleCount;
        m.fetchFrame(position, left, right);
        takeWindow(m);
    }
};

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

    // Pins, settings and table for the block; settings change only through events, never while
    // a block plays.
    const float* const gateAt = gateIn;
    const float* const rewindAt = rewindIn;
    const float* const filePosAt = filePosIn;
    const float* const startAdjAt = startAdjIn;
    const float* const endAdjAt = endAdjIn;
    const float* const pitchAt = pitchIn;
    float* const       left = outL;
    float* const       right = outR;
    float* const       filePosOutAt = filePosOut;
    float* const       playLengthAt = playLengthOut;
    const float* const table = PitchTable::entries();
    const double       lastFrame = lastFrameIndex;
    const double       fileLoopStart = loopStart;
    const double       fileLoopEnd = loopEnd;
    const double       ratio = rateRatio;
    const double       rate = hostRate;
    const int32_t      idleLimit = blockSizeAtOpen;
    const bool         forward = playDirection == 0;
    const bool         reverse = playDirection == 1;
    const bool         rewindToFilePos = rewindMode == 1;
    const bool         gateOnOff = gateMode == 0;
    const bool         fileLoop = useFileLoop != 0;
    const ProcessRoutine staticRoutine{&processStatic, {0, 0, 0}};

    EngineState s(*this);

    // Repeat wrap, speed, fetch, seam gain and advance.
    const auto playSample = [&](int32_t k, float filePos, float pitch) {
        double lo = s.startFrame;
        double hi = s.endFrame;
        if constexpr (repeating) {
            if (fileLoop) {
                lo = fileLoopStart;
                hi = fileLoopEnd;
            }
            if ((forward && s.position >= hi) || (reverse && s.position <= lo)) {
                if (rewindToFilePos && !fileLoop)
                    s.position = filePos * lastFrame;
                else
                    s.position = forward ? lo : hi;
            }
        }

        // Pitch: one octave per volt through the table, linear between its entries. Inputs
        // outside the table (and NaN) leave the speed as it was.
        if (pitch != s.lastPitch) {
            s.lastPitch = pitch;
            const float x = static_cast<float>((pitch + 1.0) * 256.0);
            if (x > -1.0f && x < 512.0f) {
                const int32_t n = static_cast<int32_t>(x);
                const float f = x - static_cast<float>(n);
                const float r = table[n] + (table[n + 1] - table[n]) * f;
                s.increment = r * ratio;
                const double span = s.increment * rate;
                s.lengthScale = span > 0.0 ? 100.0 / span : 0.0;
                s.playLength = (s.endFrame - s.startFrame) * s.lengthScale;
                if (reverse)
                    s.increment = -s.increment;
            }
        }

        s.fetch(*this, &left[k], &right[k]);
        if constexpr (repeating)
            applySeamGain(s.position, lo, hi, &left[k], &right[k]);

        s.position += s.increment;
    };

    // A File Pos change moves the position; Repeat Off stops; the module may go static.
    const auto silentSample = [&](int32_t k, float filePos) {
        if (filePos != s.lastFilePos) {
            s.position = filePos * (repeating ? lastFrame : s.frameCount - 1.0);
            s.lastFilePos = filePos;
        }
        if constexpr (!repeating)
            s.playing = 0;
        left[k] = 0.0f;
        right[k] = 0.0f;
        if (s.idleCount < INT32_MAX)
            ++s.idleCount;
        if (s.idleCount > idleLimit && !(currentProcessRoutine() == staticRoutine))
            setProcessRoutine(staticRoutine);
    };

    // Decides, plays or stays silent, and writes the position and the play length.
    const auto finishSample = [&](int32_t k, float filePos, float pitch) {
        bool played = s.playing && filePos == s.lastFilePos;
        if constexpr (!repeating)
            played = played && s.startFrame <= s.position && s.position <= s.endFrame;
        if (played)
            playSample(k, filePos, pitch);
        else
            silentSample(k, filePos);
        filePosOutAt[k] = static_cast<float>(s.position * s.positionScale);
        playLengthAt[k] = static_cast<float>(s.playLength);
    };

    // Steady play from `k` on, the inputs held, playing, at the speed already computed: while the
    // position stays in the range (Repeat Off) or short of the wrap (Repeat On) and inside the
    // window, only the position moves. Answers the first sample it did not play.
    const auto glide = [&](int32_t k, int32_t heldEnd) {
        const float* const slotsL = s.windowL;
        const float* const slotsR = s.windowR;
        const double       windowStart = s.windowStart;
        const double       windowEnd = s.windowEnd;
        const double       increment = s.increment;
        const double       positionScale = s.positionScale;
        const float        length = static_cast<float>(s.playLength);
        const double       lo = repeating && fileLoop ? fileLoopStart : s.startFrame;
        const double       hi = repeating && fileLoop ? fileLoopEnd : s.endFrame;
        double             position = s.position;
        const int32_t      from = k;
        for (; k < heldEnd; ++k) {
            if constexpr (repeating) {
                if ((forward && position >= hi) || (reverse && position <= lo))
                    break;
            } else {
                if (!(lo <= position && position <= hi))
                    break;
            }
            if (!(windowStart <= position && position < windowEnd))
                break;
            fromWindow(slotsL, slotsR, windowStart, position, &left[k], &right[k]);
            if constexpr (repeating)
                applySeamGain(position, lo, hi, &left[k], &right[k]);
            position += increment;
            filePosOutAt[k] = static_cast<float>(position * positionScale);
            playLengthAt[k] = length;
        }
        if (k > from)
            s.idleCount = 0;
        s.position = position;
        return k;
    };

    const int32_t end = bufferOffset + sampleCount;
    const bool readAhead = !outputsFeedInputs({gateAt, rewindAt, filePosAt, startAdjAt, endAdjAt, pitchAt},
                                              {left, right, filePosOutAt, playLengthAt}, bufferOffset, end);
    for (int32_t k = bufferOffset; k < end;) {
        const float gate = gateAt[k];
        const float rewind = rewindAt[k];
        const float rawFilePos = filePosAt[k];
        const float rawStartAdj = startAdjAt[k];
        const float rawEndAdj = endAdjAt[k];
        const float pitch = pitchAt[k];
        const float filePos = finiteOrZero(rawFilePos);
        const float startAdj = finiteOrZero(rawStartAdj);
        const float endAdj = finiteOrZero(rawEndAdj);

        // Range: no clamping beyond the ends of the file; start may lie past end.
        s.startFrame = startAdj * lastFrame;
        if (s.startFrame < 0.0)
            s.startFrame = 0.0;
        s.endFrame = endAdj * lastFrame;
        if (s.endFrame > lastFrame)
            s.endFrame = lastFrame;
        s.playLength = (s.endFrame - s.startFrame) * s.lengthScale;

        // Rewind on any change away from exactly 0.
        if (rewind != 0.0f && s.prevRewind == 0.0f) {
            s.position = s.startFrame;
            if (rewindToFilePos)
                s.position = filePos * lastFrame;
            else if (reverse)
                s.position = s.endFrame;
        }
        s.prevRewind = rewind;

        // Gate: any non-zero value is on. A trigger plays from wherever the position stands.
        if (gate != 0.0f) {
            if (s.prevGate == 0.0f || gateOnOff)
                s.playing = 1;
        } else if (gateOnOff) {
            s.playing = 0;
        }
        s.prevGate = gate;

        finishSample(k, filePos, pitch);
        ++k;

        // While every input repeats the bits of the sample before, the range is as it was,
        // Rewind has no edge and Gate no rising edge: Off/On only holds the play state. Inputs
        // that outputs feed are looked at one sample ahead only, after the writes before it.
        int32_t heldEnd = readAhead ? end : std::min(k + 1, end);
        heldEnd = k + heldFor(gateAt, k, heldEnd, bitsOf(gate));
        heldEnd = k + heldFor(rewindAt, k, heldEnd, bitsOf(rewind));
        heldEnd = k + heldFor(filePosAt, k, heldEnd, bitsOf(rawFilePos));
        heldEnd = k + heldFor(startAdjAt, k, heldEnd, bitsOf(rawStartAdj));
        heldEnd = k + heldFor(endAdjAt, k, heldEnd, bitsOf(rawEndAdj));
        heldEnd = k + heldFor(pitchAt, k, heldEnd, bitsOf(pitch));
        const bool gateOn = gate != 0.0f;
        while (k < heldEnd) {
            if (gateOnOff)
                s.playing = gateOn;
            if (s.playing && filePos == s.lastFilePos && pitch == s.lastPitch) {
                k = glide(k, heldEnd);
                if (k == heldEnd)
                    break;
            }
            finishSample(k, filePos, pitch);
            ++k;
        }
    }
    s.storeInto(*this);
}

}  // namespace tapedeck
