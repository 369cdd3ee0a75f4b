// The playback engine: for every output sample the six inputs become a read position in the file,
// the sample window serves the frame there and the four outputs are written. playSample is the
// engine, one sample in the order of its steps; the rest drives it through a block. It runs with
// every exception masked and rounding toward zero, so every conversion to an integer truncates
// and no result rounds up to infinity.
#include "tapedeck/FilePlayerModule.h"

#include "tapedeck/PitchTable.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>

namespace tapedeck {

namespace {

// Start Adj, End Adj and File Pos scale positions; a value that is not a number or infinite
// would make them so and is read as 0 V.
float finiteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

// Repeat On wraps when the position reaches the bound ahead in the direction of play.
bool reachedBound(int16_t playDirection, double position, double lo, double hi)
{
    return (playDirection == 0 && position >= hi) || (playDirection == 1 && position <= lo);
}

constexpr float seamSpan = 1000.0f;  // frames over which the gain recovers from a seam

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

// An input counts as held when its bits repeat: NaN, -0.0 and +0.0 are told apart this way.
uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The first sample from k + 1 on, before `end`, in which one of the three inputs does not carry
// its bits of sample k, or `end` when none is: eight samples, then sixteen at a time while they
// last, so that a held stretch costs a small part of a test per sample, and an input that moves on
// every sample one test of eight. Three inputs at a time keep their held values and pointers in
// registers on the 32-bit build too.
int32_t heldThrough(const float* const (&inputs)[3], int32_t k, int32_t end)
{
    uint32_t bits[3];
    __m128i  held[3];
    for (int32_t i = 0; i < 3; ++i) {
        bits[i] = bitsOf(inputs[i][k]);
        held[i] = _mm_set1_epi32(static_cast<int32_t>(bits[i]));
    }
    const auto heldFor = [&](int32_t j, int32_t quads) {
        __m128i same = _mm_set1_epi32(-1);
        for (int32_t i = 0; i < 3; ++i)
            for (int32_t q = 0; q < quads; ++q)
                same = _mm_and_si128(same, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(
                                                               inputs[i] + j + 4 * q)),
                                                           held[i]));
        return _mm_movemask_epi8(same) == 0xFFFF;
    };
    const auto eightHeld = [&](int32_t j) { return heldFor(j, 2); };
    const auto oneHeld = [&](int32_t j) {
        for (int32_t i = 0; i < 3; ++i)
            if (bitsOf(inputs[i][j]) != bits[i])
                return false;
        return true;
    };
    int32_t j = k + 1;
    if (j + 8 <= end && eightHeld(j)) {
        j += 8;
        while (j + 16 <= end && heldFor(j, 4))
            j += 16;
        while (j + 8 <= end && eightHeld(j))
            j += 8;
    }
    // Fewer than eight left, all held so far: the eight that end the stretch, which reach back over
    // samples already found held (or to sample k itself), in one more test.
    if (j < end && j + 8 > end && end - 8 >= k && eightHeld(end - 8))
        j = end;
    while (j < end && oneHeld(j))
        ++j;
    return j;
}

// The positions steady play reaches from the window with no stop (Repeat Off) and no wrap (Repeat
// On) among them: from `lowest` up to, not including, `beyond`. Positions only ever move one way
// (the increment keeps its sign, and no sum rounds back past the position it started from), so a
// run of positions lies inside when its first and its last do.
struct Stretch {
    double lowest;
    double beyond;

    bool holds(double first, double last) const
    {
        return std::min(first, last) >= lowest && std::max(first, last) < beyond;
    }
};

// The double next above `value`, as nextafter toward infinity gives it, without the call into the
// C library, which costs a block as much as the rest of its bounds.
double nextUp(double value)
{
    if (!(value < HUGE_VAL))
        return value;
    if (value == 0.0)
        return std::numeric_limits<double>::denorm_min();
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits = value > 0.0 ? bits + 1 : bits - 1;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The window's frames, less what the range (Repeat Off) or the bound ahead (Repeat On) keeps
// out. A bound a position may reach (p <= hi, p > lo) becomes the double next to it.
template <bool repeating>
Stretch steadyStretch(int16_t playDirection, double lo, double hi, const SampleWindow::Frames& frames)
{
    Stretch stretch{frames.windowStart, frames.windowEnd};
    if (!repeating) {
        stretch.lowest = std::max(stretch.lowest, lo);
        stretch.beyond = std::min(stretch.beyond, nextUp(hi));
    } else if (playDirection == 0) {
        stretch.beyond = std::min(stretch.beyond, hi);
    } else if (playDirection == 1) {
        stretch.lowest = std::max(stretch.lowest, nextUp(lo));
    }
    return stretch;
}

// True when every position from `low` to `high` lies more than 1000 frames (and one to spare for
// the rounding of the distances) past the start of the file and away from lo and hi: the seam gain
// then leaves all of them alone.
bool clearOfSeams(double low, double high, double lo, double hi)
{
    constexpr double clear = 1001.0;
    const auto       away = [&](double bound) { return low - bound > clear || bound - high > clear; };
    return low > clear && away(lo) && away(hi);
}

// Where steady play writes, and what it writes to File Pos and Play Length.
struct SteadyOutputs {
    float* left;
    float* right;
    float* filePos;
    float* playLength;
    double positionScale;
    float  length;
};

// Steady play at one frame per sample, up or down, from a whole frame that the window holds: the
// slot it stands at and the positions its next four steps reach, both moved on four at a time.
// Whole frames add exactly, so these are the positions that adding the step sample by sample gives.
template <bool up>
class WholeFrameSteps {
public:
    WholeFrameSteps(double p, const SampleWindow::Frames& frames, const SteadyOutputs& out)
        : frames(frames), out(out), slot(static_cast<int32_t>(p - frames.windowStart)),
          ahead01(_mm_add_pd(_mm_set1_pd(p), _mm_set_pd(2.0 * step, step))),
          ahead23(_mm_add_pd(_mm_set1_pd(p), _mm_set_pd(4.0 * step, 3.0 * step)))
    {
    }

    // Samples k to k + 3, whose frames the window holds with the three the slot reaches. Each
    // sample's File Pos is where its step leaves the position.
    void playFour(int32_t k)
    {
        frames.atFourWhole<up>(slot, &out.left[k], &out.right[k]);
        const __m128d scale = _mm_set1_pd(out.positionScale);
        _mm_storeu_ps(&out.filePos[k], _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(ahead01, scale)),
                                                     _mm_cvtpd_ps(_mm_mul_pd(ahead23, scale))));
        _mm_storeu_ps(&out.playLength[k], _mm_set1_ps(out.length));
        const __m128d four = _mm_set1_pd(4.0 * step);
        ahead01 = _mm_add_pd(ahead01, four);
        ahead23 = _mm_add_pd(ahead23, four);
        slot += up ? 4 : -4;
    }

private:
    static constexpr double step = up ? 1.0 : -1.0;

    const SampleWindow::Frames& frames;
    const SteadyOutputs&        out;
    int32_t                     slot;
    __m128d                     ahead01, ahead23;
};

// Steady play at one frame per sample, up or down, from the whole frame p on, for as long as a run
// of eight samples, then of four, lies in the stretch and clear of the seams of lo and hi. A sum of
// p and a whole number of frames is exact, so these are the positions that adding the step sample
// by sample reaches. Answers the first sample it did not play, with p moved to its position.
template <bool repeating, bool up>
int32_t glideWholeFrames(int32_t k, int32_t heldEnd, double& p, const SampleWindow::Frames& frames,
                         const Stretch& stretch, double lo, double hi, const SteadyOutputs& out)
{
    constexpr double step = up ? 1.0 : -1.0;
    const auto       runFits = [&](double last) {
        return stretch.holds(p, last) && (!repeating || clearOfSeams(std::min(p, last), std::max(p, last), lo, hi));
    };
    WholeFrameSteps<up> steps(p, frames, out);
    const auto          playEight = [&] {
        steps.playFour(k);
        steps.playFour(k + 4);
        p += 8.0 * step;
        k += 8;
    };
    const auto playFour = [&] {
        steps.playFour(k);
        p += 4.0 * step;
        k += 4;
    };
    // A run fits when its first and last positions do: those between lie inside the stretch, and a
    // seam near any of them is near an end or between two neighbours, and so near one of them. The
    // common case, every whole four up to heldEnd, then costs one test.
    const int32_t whole = (heldEnd - k) / 4 * 4;
    const int32_t fitting = whole > 0 && runFits(p + (whole - 1) * step) ? k + whole : k;
    while (k + 8 <= fitting)
        playEight();
    while (k + 4 <= fitting)
        playFour();
    // Otherwise the run stops at a seam or at the edge of the stretch.
    while (k + 8 <= heldEnd && runFits(p + 7.0 * step))
        playEight();
    while (k + 4 <= heldEnd && runFits(p + 3.0 * step))
        playFour();
    return k;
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

    // Decide: File Pos acts only on a silent sample, so a change of it is never played.
    bool played = playing && filePos == lastFilePos;
    if (!repeating)
        played = played && startFrame <= position && position <= endFrame;

    if (played) {
        // Repeat wrap, over the file's loop or the range: to File Pos or to the bound behind.
        const double lo = repeating && useFileLoop ? loopStart : startFrame;
        const double hi = repeating && useFileLoop ? loopEnd : endFrame;
        if (repeating && reachedBound(playDirection, position, lo, hi)) {
            if (rewindMode == 1 && !useFileLoop)
                position = filePos * lastFrameIndex;
            else
                position = playDirection == 0 ? lo : hi;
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
                if (playDirection == 1)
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

// Inputs mostly hold still for long stretches. A sample that repeats the inputs of a played sample
// before it bit for bit only moves the position, and glide plays as many of those as it can; every
// other sample is played in full.
template <bool repeating>
void FilePlayerModule::playSteadyRuns(int32_t begin, int32_t end)
{
    int32_t heldEnd = begin;  // the end of the samples that repeat the inputs of the run's first
    for (int32_t k = begin; k < end;) {
        if (k == heldEnd)
            heldEnd = k + 1 + heldAfter(k, end);
        const bool played = playSample<repeating>(k++);
        if (played)
            k = glide<repeating>(k, heldEnd);
    }
}

// Steady play from sample k on, right after a played sample whose inputs samples k to heldEnd - 1
// repeat bit for bit. The range then stays as it was, Rewind has no edge, the gate keeps playing,
// and File Pos and Pitch equal the values last acted on: each step comes down to its fetch, seam
// gain, advance and outputs, for as long as the position stays inside the range (Repeat Off) or
// short of the bound ahead (Repeat On), and inside the window. Answers the first sample it did not
// play.
template <bool repeating>
int32_t FilePlayerModule::glide(int32_t k, int32_t heldEnd)
{
    float* const               left = outL;
    float* const               right = outR;
    float* const               filePosAt = filePosOut;
    float* const               playLengthAt = playLengthOut;
    const int16_t              direction = playDirection;
    const double               lo = repeating && useFileLoop ? loopStart : startFrame;
    const double               hi = repeating && useFileLoop ? loopEnd : endFrame;
    const double               step = increment;
    const double               scale = positionScale;
    const float                length = static_cast<float>(playLength);
    const SampleWindow::Frames frames = window.frames();

    double        p = position;
    const int32_t from = k;

    // At the recorded speed from a whole frame (a rewind to the start at 5 V, with the file at the
    // host's rate), every position is a whole frame, reached exactly, and the window serves its
    // slots as they are.
    const Stretch       stretch = steadyStretch<repeating>(direction, lo, hi, frames);
    const SteadyOutputs out{left, right, filePosAt, playLengthAt, scale, length};
    const bool          wholeFrame = p == std::trunc(p);
    if (wholeFrame && step == 1.0)
        k = glideWholeFrames<repeating, true>(k, heldEnd, p, frames, stretch, lo, hi, out);
    else if (wholeFrame && step == -1.0)
        k = glideWholeFrames<repeating, false>(k, heldEnd, p, frames, stretch, lo, hi, out);

    // Four samples a run while a whole run lies in the stretch: one test of the bounds for the four,
    // and the window read two samples at a time.
    for (; k + 4 <= heldEnd; k += 4) {
        const double p1 = p + step, p2 = p1 + step, p3 = p2 + step, p4 = p3 + step;
        if (!stretch.holds(p, p3))
            break;
        frames.atTwo(p, p1, &left[k], &right[k]);
        frames.atTwo(p2, p3, &left[k + 2], &right[k + 2]);
        if (repeating && !clearOfSeams(std::min(p, p3), std::max(p, p3), lo, hi)) {
            applySeamGain(p, lo, hi, &left[k], &right[k]);
            applySeamGain(p1, lo, hi, &left[k + 1], &right[k + 1]);
            applySeamGain(p2, lo, hi, &left[k + 2], &right[k + 2]);
            applySeamGain(p3, lo, hi, &left[k + 3], &right[k + 3]);
        }
        filePosAt[k] = static_cast<float>(p1 * scale);
        filePosAt[k + 1] = static_cast<float>(p2 * scale);
        filePosAt[k + 2] = static_cast<float>(p3 * scale);
        filePosAt[k + 3] = static_cast<float>(p4 * scale);
        for (int32_t j = k; j < k + 4; ++j)
            playLengthAt[j] = length;
        p = p4;
    }

    // The rest one sample at a time, up to the first that needs its full step.
    for (; k < heldEnd; ++k) {
        if (repeating ? reachedBound(direction, p, lo, hi) : !(lo <= p && p <= hi))
            break;
        if (!frames.holds(p))
            break;
        frames.at(p, &left[k], &right[k]);
        if (repeating)
            applySeamGain(p, lo, hi, &left[k], &right[k]);
        p += step;
        filePosAt[k] = static_cast<float>(p * scale);
        playLengthAt[k] = length;
    }
    if (k > from)
        idleCount = 0;
    position = p;
    return k;
}

// How many samples after k, before `end`, carry the bits of sample k on all six inputs: the first
// three inputs' held stretch, and within it the last three's.
int32_t FilePlayerModule::heldAfter(int32_t k, int32_t end) const
{
    const float* const first[] = {gateIn, rewindIn, filePosIn};
    const float* const last[] = {startAdjIn, endAdjIn, pitchIn};
    return heldThrough(last, k, heldThrough(first, k, end)) - (k + 1);
}

// True when an output buffer starts inside an input's samples of the block, past the input's own
// start: the input then carries outputs written earlier in the block, and steady runs, which read
// inputs ahead, would read them before those writes.
bool FilePlayerModule::outputsFeedInputs(int32_t begin, int32_t end) const
{
    // Outputs that all lie at or below the lowest input, or start past where the highest one's
    // samples of the block end, as a host's separate buffers mostly do, feed none.
    const float* const inputs[] = {gateIn, rewindIn, filePosIn, startAdjIn, endAdjIn, pitchIn};
    const float* const outputs[] = {outL, outR, filePosOut, playLengthOut};
    const auto         address = [](const float* buffer) { return reinterpret_cast<uintptr_t>(buffer); };
    uintptr_t          lowest = UINTPTR_MAX, highest = 0;
    for (const float* in : inputs) {
        lowest = std::min(lowest, address(in));
        highest = std::max(highest, address(in));
    }
    const auto apart = [&](const float* out) {
        return address(out) <= lowest || address(out) + begin * sizeof(float) >= highest + end * sizeof(float);
    };
    if (std::all_of(std::begin(outputs), std::end(outputs), apart))
        return false;
    for (const float* in : inputs) {
        for (const float* out : outputs) {
            const auto i = address(in);
            const auto o = address(out);
            if (o > i && o + begin * sizeof(float) < i + end * sizeof(float))
                return true;
        }
    }
    return false;
}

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
