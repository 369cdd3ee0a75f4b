#include "bandstack/SectionChain.h"

#include <emmintrin.h>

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

// Steps [first, last), in which every section has a sample. Returns last.
int32_t vectorSteps(BiquadSection (&s)[chainLength], const float* input, float* output, int32_t first,
                    int32_t last)
{
    const Lanes nb0 = gather(s, &BiquadSection::nb0), nb1 = gather(s, &BiquadSection::nb1),
                nb2 = gather(s, &BiquadSection::nb2), na1 = gather(s, &BiquadSection::na1),
                na2 = gather(s, &BiquadSection::na2);
    Lanes x1 = gather(s, &BiquadSection::x1), x2 = gather(s, &BiquadSection::x2),
          y1 = gather(s, &BiquadSection::y1), y2 = gather(s, &BiquadSection::y2);
    const __m128d zero = _mm_setzero_pd();

    for (int32_t n = first; n < last; ++n) {
        // Each section's input: the new sample for section 0, its predecessor's last output after.
        const __m128d sample = _mm_cvtps_pd(_mm_load_ss(input + n));
        const Lanes x = {{_mm_unpacklo_pd(sample, y1.v[0]), _mm_shuffle_pd(y1.v[0], y1.v[1], 1),
                          _mm_unpackhi_pd(y1.v[1], zero)}};
        for (int32_t g = 0; g < 3; ++g) {
            __m128d sum = _mm_add_pd(_mm_mul_pd(nb2.v[g], x2.v[g]), _mm_mul_pd(nb0.v[g], x.v[g]));
            sum = _mm_add_pd(sum, _mm_mul_pd(nb1.v[g], x1.v[g]));
            sum = _mm_sub_pd(sum, _mm_mul_pd(na1.v[g], y1.v[g]));
            sum = _mm_sub_pd(sum, _mm_mul_pd(na2.v[g], y2.v[g]));
            const __m128d y = _mm_cvtps_pd(_mm_cvtpd_ps(sum));  // rounded to float, as tick stores it
            x2.v[g] = x1.v[g];
            x1.v[g] = x.v[g];
            y2.v[g] = y1.v[g];
            y1.v[g] = y;
        }
        output[n - (chainLength - 1)] = guarded(float(_mm_cvtsd_f64(y1.v[2])));
    }

    scatter(s, &BiquadSection::x1, x1);
    scatter(s, &BiquadSection::x2, x2);
    scatter(s, &BiquadSection::y1, y1);
    scatter(s, &BiquadSection::y2, y2);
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
