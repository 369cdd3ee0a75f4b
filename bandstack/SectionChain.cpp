#include "bandstack/SectionChain.h"

#include <emmintrin.h>

#include <utility>

namespace bandstack {
namespace {

inline float guarded(float y) { return (y + denormalGuard) - denormalGuard; }

// Step n of the skewed chain, one section at a time: section k takes sample n − k, if that is a
// sample of this call. Its input is section k − 1's latest output, its y1, so the sections are
// visited from the last to the first, each before its predecessor moves on.
void scalarStep(BiquadSection (&s)[chainLength], const float* input, float* output, int32_t count,
                int32_t n)
{
    for (int32_t k = chainLength - 1; k >= 0; --k) {
        const int32_t m = n - k;
        if (m < 0 || m >= count)
            continue;
        const float y = tick(s[k], k == 0 ? input[m] : s[k - 1].y1);
        if (k == chainLength - 1)
            output[m] = guarded(y);
    }
}

// The five sections as double lanes, two per register: lane k is section k, lane 5 idles with
// zero coefficients. States hold float values widened to double, which is exact.
struct Lanes {
    __m128d v[3];

    double lane(int32_t k) const
    {
        const __m128d pair = v[k / 2];
        return _mm_cvtsd_f64(k % 2 == 0 ? pair : _mm_unpackhi_pd(pair, pair));
    }
};

template <class Field>
Lanes gather(const BiquadSection (&s)[chainLength], Field field)
{
    return {{_mm_set_pd(s[1].*field, s[0].*field), _mm_set_pd(s[3].*field, s[2].*field),
             _mm_set_pd(0.0, s[4].*field)}};
}

template <class Field>
void scatter(BiquadSection (&s)[chainLength], Field field, const Lanes& lanes)
{
    for (int32_t k = 0; k < chainLength; ++k)
        s[k].*field = float(lanes.lane(k));
}

// The section states of one step, pairs of sections per register.
struct StepState {
    Lanes x2, x1, y2, y1;
};

// One step: every section takes its input (the new sample for section 0, its predecessor's latest
// output after) and its state from `s`, computes its output, then `s` is overwritten so that it
// reads as the state of the next step with the roles swapped: x2 holds x and y2 holds y, the old
// x1 and y1 becoming the next step's x2 and y2. Two steps in a row therefore need no copies.
inline void step(const Lanes (&c)[5], Lanes& x2, const Lanes& x1, Lanes& y2, const Lanes& y1, float sample)
{
    const __m128d in = _mm_cvtps_pd(_mm_load_ss(&sample));
    const Lanes x = {{_mm_unpacklo_pd(in, y1.v[0]), _mm_shuffle_pd(y1.v[0], y1.v[1], 1),
                      _mm_unpackhi_pd(y1.v[1], _mm_setzero_pd())}};
    for (int32_t g = 0; g < 3; ++g) {
        __m128d sum = _mm_add_pd(_mm_mul_pd(c[2].v[g], x2.v[g]), _mm_mul_pd(c[0].v[g], x.v[g]));
        sum = _mm_add_pd(sum, _mm_mul_pd(c[1].v[g], x1.v[g]));
        sum = _mm_sub_pd(sum, _mm_mul_pd(c[3].v[g], y1.v[g]));
        sum = _mm_sub_pd(sum, _mm_mul_pd(c[4].v[g], y2.v[g]));
        x2.v[g] = x.v[g];
        y2.v[g] = _mm_cvtps_pd(_mm_cvtpd_ps(sum));  // rounded to float, as tick stores it
    }
}

// Steps [first, last), in which every section has a sample. Returns last.
int32_t vectorSteps(BiquadSection (&s)[chainLength], const float* input, float* output, int32_t first,
                    int32_t last)
{
    // nb0, nb1, nb2, na1, na2; the idle lane has zero coefficients, so its output stays 0.
    const Lanes c[5] = {gather(s, &BiquadSection::nb0), gather(s, &BiquadSection::nb1),
                        gather(s, &BiquadSection::nb2), gather(s, &BiquadSection::na1),
                        gather(s, &BiquadSection::na2)};
    Lanes xa = gather(s, &BiquadSection::x2), xb = gather(s, &BiquadSection::x1),
          ya = gather(s, &BiquadSection::y2), yb = gather(s, &BiquadSection::y1);
    const int32_t tail = chainLength - 1;

    int32_t n = first;
    for (; n + 1 < last; n += 2) {
        step(c, xa, xb, ya, yb, input[n]);
        output[n - tail] = guarded(float(_mm_cvtsd_f64(ya.v[2])));
        step(c, xb, xa, yb, ya, input[n + 1]);
        output[n + 1 - tail] = guarded(float(_mm_cvtsd_f64(yb.v[2])));
    }
    if (n < last) {
        step(c, xa, xb, ya, yb, input[n]);
        output[n - tail] = guarded(float(_mm_cvtsd_f64(ya.v[2])));
        std::swap(xa, xb);
        std::swap(ya, yb);
    }

    scatter(s, &BiquadSection::x2, xa);
    scatter(s, &BiquadSection::x1, xb);
    scatter(s, &BiquadSection::y2, ya);
    scatter(s, &BiquadSection::y1, yb);
    return last;
}

}  // namespace

void runChain(BiquadSection (&sections)[chainLength], const float* input, float* output, int32_t count)
{
    // Steps 0 to 3 fill the pipeline and the last four drain it; in between all five are busy.
    const int32_t steps = count + chainLength - 1;
    const int32_t busyFirst = chainLength - 1;
    int32_t n = 0;
    for (; n < busyFirst && n < steps; ++n)
        scalarStep(sections, input, output, count, n);
    if (n < count)
        n = vectorSteps(sections, input, output, n, count);
    for (; n < steps; ++n)
        scalarStep(sections, input, output, count, n);
}

void runChainInOrder(BiquadSection (&sections)[chainLength], const float* input, float* output,
                     int32_t count)
{
    for (int32_t n = 0; n < count; ++n) {
        float y = input[n];
        for (BiquadSection& section : sections)  // low shelf, three peaks, high shelf
            y = tick(section, y);
        output[n] = guarded(y);
    }
}

}  // namespace bandstack
