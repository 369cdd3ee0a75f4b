// Private to the playback engine: the parts of the played-sample step that steady runs repeat (the
// wrap test and the seam gain), and the frame readers that serve a run several samples at a time.
// Both files that include it build with rounding toward zero, so both give the same bits.
#pragma once

#include "tapedeck/FilePlayerModule.h"
#include "tapedeck/SampleWindow.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

namespace tapedeck {

// Repeat On wraps when the position reaches the bound ahead in the direction of play.
inline bool reachedBound(int16_t playDirection, double position, double lo, double hi)
{
    return (playDirection == FilePlayerModule::forward && position >= hi) ||
           (playDirection == FilePlayerModule::reverse && position <= lo);
}

constexpr float seamSpan = 1000.0f;  // frames over which the gain recovers from a seam

// Seam gain (Repeat On): a dip to 0.75 at the start of the file and at the loop bounds lo and hi,
// recovering linearly over 1000 frames, softens the click of a wrap.
inline void applySeamGain(double position, double lo, double hi, float* left, float* right)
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

namespace frameReaders {

// Slots n0 and n1 of one channel, each with its partner, f0 and f1 of the way between.
inline void interpolateTwo(const float* window, uint32_t n0, uint32_t n1, __m128d f, float* out)
{
    const __m128  pair0 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(window + n0)));
    const __m128  pair1 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(window + n1)));
    const __m128  slots = _mm_unpacklo_ps(pair0, pair1);  // slot n0, slot n1, partner of n0, of n1
    const __m128  partners = _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(slots), _MM_SHUFFLE(3, 2, 3, 2)));
    const __m128  rise = _mm_sub_ps(partners, slots);
    const __m128d value = _mm_add_pd(_mm_cvtps_pd(slots), _mm_mul_pd(_mm_cvtps_pd(rise), f));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_castps_si128(_mm_cvtpd_ps(value)));
}

// Four neighbouring slots of one channel from `slot` on, upward (`up`) or downward.
template <bool up>
__m128 fourSlots(const float* slot)
{
    if (up)
        return _mm_loadu_ps(slot);
    const __m128 below = _mm_loadu_ps(slot - 3);
    return _mm_shuffle_ps(below, below, _MM_SHUFFLE(0, 1, 2, 3));
}

}  // namespace frameReaders

// The frames at p0 and p1, which `frames` holds, into left[0..1] and right[0..1]: Frames::at twice,
// each instruction on both samples, so the same operations give the same bits.
inline void framesAtTwo(const SampleWindow::Frames& frames, double p0, double p1, float* left, float* right)
{
    const __m128d  d = _mm_sub_pd(_mm_set_pd(p1, p0), _mm_set1_pd(frames.windowStart));
    const __m128i  n = _mm_cvttpd_epi32(d);
    const __m128d  f = _mm_sub_pd(d, _mm_cvtepi32_pd(n));
    const uint32_t n0 = static_cast<uint32_t>(_mm_cvtsi128_si32(n));
    const uint32_t n1 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(n, 1)));
    frameReaders::interpolateTwo(frames.windowL, n0, n1, f, left);
    frameReaders::interpolateTwo(frames.windowR, n0, n1, f, right);
}

// The frames at four whole positions a frame apart, which `frames` holds, the first in slot n and
// the others above it (`up`) or below it, into left[0..3] and right[0..3]: the slots themselves.
// Frames::at gives no other value there: f is 0, and a slot plus its rise times 0 is the slot,
// since slots hold scaled integer samples, never -0.0 nor a value that is not finite.
template <bool up>
void wholeFramesAtFour(const SampleWindow::Frames& frames, int32_t n, float* left, float* right)
{
    _mm_storeu_ps(left, frameReaders::fourSlots<up>(frames.windowL + n));
    _mm_storeu_ps(right, frameReaders::fourSlots<up>(frames.windowR + n));
}

}  // namespace tapedeck
