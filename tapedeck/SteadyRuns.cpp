// The steady runs: the playback engine's way through a block when the inputs hold still for
// stretches. They play the samples that need less than the full step several at a time, and hand
// every other one to playSample, so that a block gives the bits that the step gives sample by sample.
#include "tapedeck/SteadyRuns.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace tapedeck {

namespace {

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
                same = _mm_and_si128(
                    same,
                    _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(inputs[i] + j + 4 * q)), held[i]));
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
    } else if (playDirection == FilePlayerModule::forward) {
        stretch.beyond = std::min(stretch.beyond, hi);
    } else if (playDirection == FilePlayerModule::reverse) {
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
        wholeFramesAtFour<up>(frames, slot, &out.left[k], &out.right[k]);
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
    // Every run starts with four; when those do not fit, none does. The steps take their slot in
    // the window only then: a position far outside it has no slot an int32 can hold.
    if (k + 4 > heldEnd || !runFits(p + 3.0 * step))
        return k;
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

// The played-sample step as it comes down to while the inputs hold, over the `width` samples from
// k: fetch, seam gain, advance and outputs, the position moved on by one addition per sample as
// the step moves it. False, with nothing written, when a position of the run lies outside the
// stretch. Four samples cost one test of the bounds and read the window two at a time.
template <bool repeating, int32_t width>
bool playRun(int32_t k, double& p, double step, const SampleWindow::Frames& frames, const Stretch& stretch, double lo,
             double hi, const SteadyOutputs& out)
{
    static_assert(width == 1 || width == 4);
    double at[width + 1];  // the position of each sample, and where the last one leaves it
    at[0] = p;
    for (int32_t i = 0; i < width; ++i)
        at[i + 1] = at[i] + step;
    const double first = at[0], last = at[width - 1];
    if (!stretch.holds(first, last))
        return false;
    if (width == 1)
        frames.at(first, &out.left[k], &out.right[k]);
    else
        for (int32_t i = 0; i < width; i += 2)
            framesAtTwo(frames, at[i], at[i + 1], &out.left[k + i], &out.right[k + i]);
    if (repeating && !clearOfSeams(std::min(first, last), std::max(first, last), lo, hi))
        for (int32_t i = 0; i < width; ++i)
            applySeamGain(at[i], lo, hi, &out.left[k + i], &out.right[k + i]);
    for (int32_t i = 0; i < width; ++i) {
        out.filePos[k + i] = static_cast<float>(at[i + 1] * out.positionScale);
        out.playLength[k + i] = out.length;
    }
    p = at[width];
    return true;
}

}  // namespace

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
    const double               lo = repeating && useFileLoop ? loopStart : startFrame;
    const double               hi = repeating && useFileLoop ? loopEnd : endFrame;
    const double               step = increment;
    const SampleWindow::Frames frames = window.frames();
    const Stretch              stretch = steadyStretch<repeating>(playDirection, lo, hi, frames);
    const SteadyOutputs out{outL, outR, filePosOut, playLengthOut, positionScale, static_cast<float>(playLength)};

    double        p = position;
    const int32_t from = k;

    // At the recorded speed from a whole frame (a rewind to the start at 5 V, with the file at the
    // host's rate), every position is a whole frame, reached exactly, and the window serves its
    // slots as they are. These runs keep a form of their own, one test for all the samples held
    // and four of them per instruction: playRun's test of every four would cost them much of their
    // speed.
    const bool wholeFrame = p == std::trunc(p);
    if (wholeFrame && step == 1.0)
        k = glideWholeFrames<repeating, true>(k, heldEnd, p, frames, stretch, lo, hi, out);
    else if (wholeFrame && step == -1.0)
        k = glideWholeFrames<repeating, false>(k, heldEnd, p, frames, stretch, lo, hi, out);

    // Four samples a run while a whole run lies in the stretch, then the rest one at a time, up to
    // the first that needs its full step.
    while (k + 4 <= heldEnd && playRun<repeating, 4>(k, p, step, frames, stretch, lo, hi, out))
        k += 4;
    while (k < heldEnd && playRun<repeating, 1>(k, p, step, frames, stretch, lo, hi, out))
        ++k;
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

// play picks the steady runs for the module's own blocks.
template void FilePlayerModule::playSteadyRuns<false>(int32_t begin, int32_t end);
template void FilePlayerModule::playSteadyRuns<true>(int32_t begin, int32_t end);

}  // namespace tapedeck
