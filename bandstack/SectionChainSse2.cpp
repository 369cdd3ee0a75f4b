#include "bandstack/SectionChainSse2.h"

#include <emmintrin.h>

#include <algorithm>
#include <utility>

namespace bandstack {
namespace {

// The sections run skewed across consecutive samples: at step n section k takes sample n − 2k,
// whose output of section k − 1 is then two steps old, its y2. No section waits on a sum its
// predecessor is still computing, so a step is as long as one section's own feedback, not as the
// whole sum of the section before it.
constexpr int32_t skew = 2;
constexpr int32_t lag = skew * (chainLength - 1);  // how far the last section runs behind the first

// Before step lag, the first in which all five are busy, section k has taken samples
// [0, lag − skew·k): each section alone over the first few samples, in order, so that the next
// one finds its inputs.
void fill(BiquadSection (&s)[chainLength], const float* input)
{
    float x[lag];
    std::copy(input, input + lag, x);
    for (int32_t k = 0; k < chainLength - 1; ++k) {
        for (int32_t m = 0; m < lag - skew * k; ++m)
            x[m] = tick(s[k], x[m]);
    }
}

// After the last busy step section k has taken samples [0, count − skew·k). Each section then
// takes the rest from its predecessor: the outputs of the predecessor's last two busy samples,
// still in its y2 and y1, and what the predecessor computed here.
void drain(BiquadSection (&s)[chainLength], float* output, int32_t count)
{
    float   pending[lag];  // the samples section k has yet to take, as section k − 1 left them
    int32_t length = 0;
    for (int32_t k = 0; k < chainLength - 1; ++k) {
        float next[lag] = {s[k].y2, s[k].y1};
        for (int32_t j = 0; j < length; ++j)
            next[skew + j] = tick(s[k], pending[j]);
        length += skew;
        std::copy(next, next + length, pending);
    }
    for (int32_t j = 0; j < length; ++j)
        output[count - length + j] = guarded(tick(s[chainLength - 1], pending[j]));
}

// The five sections as double lanes, two per register: section k is lane k / 3 of register k % 3,
// so register 0 holds sections 0 and 3, register 1 sections 1 and 4, register 2 section 2 and an
// idle lane. Each register's inputs are then the outputs of the register before it as they stand,
// lane for lane, and only register 0's (the sample beside section 2's output) need a shuffle; with
// sections 0 and 1 side by side every register would. The idle lane has zero coefficients and
// feeds no other lane. States hold float values widened to double, which is exact.
struct Lanes {
    __m128d v[3];
};

template <class Field>
Lanes gather(const BiquadSection (&s)[chainLength], Field field)
{
    return {{_mm_set_pd(s[3].*field, s[0].*field), _mm_set_pd(s[4].*field, s[1].*field), _mm_set_pd(0.0, s[2].*field)}};
}

template <class Field>
void scatter(BiquadSection (&s)[chainLength], Field field, const Lanes& lanes)
{
    for (int32_t k = 0; k < chainLength; ++k) {
        const __m128d pair = lanes.v[k % 3];
        s[k].*field = float(_mm_cvtsd_f64(k / 3 == 0 ? pair : _mm_unpackhi_pd(pair, pair)));
    }
}

// The sums of tick for the two sections of register g, in tick's order.
inline __m128d sums(const Lanes (&c)[5], int32_t g, __m128d x2, __m128d x, __m128d x1, __m128d y1, __m128d y2)
{
    __m128d sum = _mm_add_pd(_mm_mul_pd(c[2].v[g], x2), _mm_mul_pd(c[0].v[g], x));
    sum = _mm_add_pd(sum, _mm_mul_pd(c[1].v[g], x1));
    sum = _mm_sub_pd(sum, _mm_mul_pd(c[3].v[g], y1));
    return _mm_sub_pd(sum, _mm_mul_pd(c[4].v[g], y2));
}

// The inputs of step n, x, wait in inputs[n % 4], where steps n + 1 and n + 2 find them as x1 and
// x2. Those enter only the first terms of a sum, long before the feedback terms, so they can come
// from memory, as the coefficients do: the registers are left to the outputs y1 and y2, which the
// next steps' feedback terms take.
using Inputs = Lanes[4];

// One step: every section takes its input (the new sample for section 0, its predecessor's output
// of two steps ago, y2, after), computes its output and overwrites y2 with it, so that y1 and y2
// read as the next step's y2 and y1: two steps in a row need no copies.
//
// The order of the registers keeps what is live within eight registers, as many as the i686
// build has, so that no output goes through memory on its way to the next step: register 2
// (section 2) first; then register 0, whose input takes section 2's old output, before the new
// one replaces it; then register 1 (sections 1 and 4). With register 0 first, one output more
// would be live at once. Returns section 4's output, rounded to float.
inline float step(const Lanes (&c)[5], Inputs& inputs, int32_t n, const Lanes& y1, Lanes& y2, float sample)
{
    const Lanes& x2 = inputs[(n - 2) & 3];
    const Lanes& x1 = inputs[(n - 1) & 3];
    Lanes&       x = inputs[n & 3];
    x.v[1] = y2.v[0];
    x.v[2] = y2.v[1];
    const __m128d y = _mm_cvtps_pd(_mm_cvtpd_ps(sums(c, 2, x2.v[2], x.v[2], x1.v[2], y1.v[2], y2.v[2])));
    x.v[0] = _mm_unpacklo_pd(_mm_set_sd(sample), y2.v[2]);
    y2.v[0] = _mm_cvtps_pd(_mm_cvtpd_ps(sums(c, 0, x2.v[0], x.v[0], x1.v[0], y1.v[0], y2.v[0])));
    y2.v[2] = y;
    // Rounded to float, as tick stores it.
    const __m128 last = _mm_cvtpd_ps(sums(c, 1, x2.v[1], x.v[1], x1.v[1], y1.v[1], y2.v[1]));
    y2.v[1] = _mm_cvtps_pd(last);
    return _mm_cvtss_f32(_mm_shuffle_ps(last, last, 1));
}

// Steps [lag, count), in which every section has a sample; the output lags the input by lag.
void vectorSteps(BiquadSection (&s)[chainLength], const float* input, float* output, int32_t count)
{
    // nb0, nb1, nb2, na1, na2
    const Lanes c[5] = {gather(s, &BiquadSection::nb0), gather(s, &BiquadSection::nb1), gather(s, &BiquadSection::nb2),
                        gather(s, &BiquadSection::na1), gather(s, &BiquadSection::na2)};
    Inputs      inputs;
    inputs[(lag - 2) & 3] = gather(s, &BiquadSection::x2);
    inputs[(lag - 1) & 3] = gather(s, &BiquadSection::x1);
    Lanes   ya = gather(s, &BiquadSection::y2), yb = gather(s, &BiquadSection::y1);
    int32_t n = lag;
    for (; n + 1 < count; n += 2) {
        output[n - lag] = guarded(step(c, inputs, n, yb, ya, input[n]));
        output[n + 1 - lag] = guarded(step(c, inputs, n + 1, ya, yb, input[n + 1]));
    }
    if (n < count) {
        output[n - lag] = guarded(step(c, inputs, n, yb, ya, input[n]));
        std::swap(ya, yb);
    }

    scatter(s, &BiquadSection::x2, inputs[(count - 2) & 3]);
    scatter(s, &BiquadSection::x1, inputs[(count - 1) & 3]);
    scatter(s, &BiquadSection::y2, ya);
    scatter(s, &BiquadSection::y1, yb);
}

}  // namespace

void runChainSse2(BiquadSection (&sections)[chainLength], const float* input, float* output, int32_t count)
{
    // Too short to fill the pipeline.
    if (count < lag) {
        runChain(sections, input, output, count);
        return;
    }
    fill(sections, input);
    vectorSteps(sections, input, output, count);
    drain(sections, output, count);
}

}  // namespace bandstack
