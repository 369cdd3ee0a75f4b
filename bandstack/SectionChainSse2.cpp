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
    float pending[lag];  // the samples section k has yet to take, as section k − 1 left them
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
    return {{_mm_set_pd(s[3].*field, s[0].*field), _mm_set_pd(s[4].*field, s[1].*field),
             _mm_set_pd(0.0, s[2].*field)}};
}

template <class Field>
void scatter(BiquadSection (&s)[chainLength], Field field, const Lanes& lanes)
{
    for (int32_t k = 0; k < chainLength; ++k) {
        const __m128d pair = lanes.v[k % 3];
        s[k].*field = float(_mm_cvtsd_f64(k / 3 == 0 ? pair : _mm_unpackhi_pd(pair, pair)));
    }
}

// One step: every section takes its input (the new sample for section 0, its predecessor's output
// of two steps ago, y2, after) and its state from the lanes, computes its output, then the lanes
// are overwritten so that they read as the state of the next step with the roles swapped: x2
// holds x and y2 holds y, the old x1 and y1 becoming the next step's x2 and y2. Two steps in a row
// therefore need no copies. Returns the last section's output, rounded to float.
inline float step(const Lanes (&c)[5], Lanes& x2, const Lanes& x1, Lanes& y2, const Lanes& y1, float sample)
{
    const Lanes x = {{_mm_unpacklo_pd(_mm_set_sd(sample), y2.v[2]), y2.v[0], y2.v[1]}};
    float last = 0.0f;
    for (int32_t g = 0; g < 3; ++g) {
        __m128d sum = _mm_add_pd(_mm_mul_pd(c[2].v[g], x2.v[g]), _mm_mul_pd(c[0].v[g], x.v[g]));
        sum = _mm_add_pd(sum, _mm_mul_pd(c[1].v[g], x1.v[g]));
        sum = _mm_sub_pd(sum, _mm_mul_pd(c[3].v[g], y1.v[g]));
        sum = _mm_sub_pd(sum, _mm_mul_pd(c[4].v[g], y2.v[g]));
        const __m128 y = _mm_cvtpd_ps(sum);  // rounded to float, as tick stores it
        x2.v[g] = x.v[g];
        y2.v[g] = _mm_cvtps_pd(y);
        if (g == (chainLength - 1) % 3)
            last = _mm_cvtss_f32(_mm_shuffle_ps(y, y, 1));
    }
    return last;
}

// Steps [lag, count), in which every section has a sample; the output lags the input by lag.
void vectorSteps(BiquadSection (&s)[chainLength], const float* input, float* output, int32_t count)
{
    // nb0, nb1, nb2, na1, na2
    const Lanes c[5] = {gather(s, &BiquadSection::nb0), gather(s, &BiquadSection::nb1),
                        gather(s, &BiquadSection::nb2), gather(s, &BiquadSection::na1),
                        gather(s, &BiquadSection::na2)};
    Lanes xa = gather(s, &BiquadSection::x2), xb = gather(s, &BiquadSection::x1),
          ya = gather(s, &BiquadSection::y2), yb = gather(s, &BiquadSection::y1);
    int32_t n = lag;
    for (; n + 1 < count; n += 2) {
        output[n - lag] = guarded(step(c, xa, xb, ya, yb, input[n]));
        output[n + 1 - lag] = guarded(step(c, xb, xa, yb, ya, input[n + 1]));
    }
    if (n < count) {
        output[n - lag] = guarded(step(c, xa, xb, ya, yb, input[n]));
        std::swap(xa, xb);
        std::swap(ya, yb);
    }

    scatter(s, &BiquadSection::x2, xa);
    scatter(s, &BiquadSection::x1, xb);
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
