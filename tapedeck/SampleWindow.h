// The sample window: 1024 frames per channel of the file held in memory, from which the engine
// reads the stereo frame at a fractional position, interpolated linearly between two neighbouring
// frames. Refills read from the file in the direction of play; one that runs on past the window's
// edge keeps the frame at the seam by copying its slot instead of reading it again.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace tapedeck {

class WaveFile;

class SampleWindow {
public:
    static constexpr int32_t windowFrames = 1024;

    SampleWindow() = default;
    ~SampleWindow();
    SampleWindow(const SampleWindow&) = delete;
    SampleWindow& operator=(const SampleWindow&) = delete;

    // At open: the slots of both channels, zeroed. A second open keeps the slots it has.
    void allocate();
    bool allocated() const { return windowL && windowR; }
    // After a file change the window covers nothing; the slots keep their contents.
    void empty();

    // The frames the window holds as of now: what the engine reads, sample by sample, until the
    // next refill.
    struct Frames {
        const float* windowL;
        const float* windowR;
        double       windowStart;
        double       windowEnd;

        // Positions p with windowStart <= p < windowEnd are served without reading the file.
        bool holds(double p) const { return windowStart <= p && p < windowEnd; }

        // The frame at p, which they hold: slot n and its partner n + 1, f of the way between.
        void at(double p, float* left, float* right) const
        {
            const double  d = p - windowStart;
            const int32_t n = static_cast<int32_t>(d);
            const double  f = d - n;
            *left = static_cast<float>(windowL[n] + (windowL[n + 1] - windowL[n]) * f);
            *right = static_cast<float>(windowR[n] + (windowR[n + 1] - windowR[n]) * f);
        }

        // The frames at p0 and p1, which they hold, into left[0..1] and right[0..1]: `at` twice,
        // each instruction on both samples, so the same operations give the same bits.
        void atTwo(double p0, double p1, float* left, float* right) const
        {
            const __m128d  d = _mm_sub_pd(_mm_set_pd(p1, p0), _mm_set1_pd(windowStart));
            const __m128i  n = _mm_cvttpd_epi32(d);
            const __m128d  f = _mm_sub_pd(d, _mm_cvtepi32_pd(n));
            const uint32_t n0 = static_cast<uint32_t>(_mm_cvtsi128_si32(n));
            const uint32_t n1 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(n, 1)));
            interpolateTwo(windowL, n0, n1, f, left);
            interpolateTwo(windowR, n0, n1, f, right);
        }

        // The frames at four whole positions a frame apart, which they hold, the first in slot n
        // and the others above it (`up`) or below it, into left[0..3] and right[0..3]: the slots
        // themselves. `at` gives no other value there: f is 0, and a slot plus its rise times 0 is
        // the slot, since slots hold scaled integer samples, never -0.0 nor a value that is not finite.
        template <bool up>
        void atFourWhole(int32_t n, float* left, float* right) const
        {
            _mm_storeu_ps(left, fourSlots<up>(windowL + n));
            _mm_storeu_ps(right, fourSlots<up>(windowR + n));
        }

        template <bool up>
        static __m128 fourSlots(const float* slot)
        {
            if (up)
                return _mm_loadu_ps(slot);
            const __m128 below = _mm_loadu_ps(slot - 3);
            return _mm_shuffle_ps(below, below, _MM_SHUFFLE(0, 1, 2, 3));
        }

        // Slots n0 and n1 of one channel, each with its partner, f0 and f1 of the way between.
        static void interpolateTwo(const float* window, uint32_t n0, uint32_t n1, __m128d f, float* out)
        {
            const __m128 pair0 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(window + n0)));
            const __m128 pair1 = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(window + n1)));
            const __m128 slots = _mm_unpacklo_ps(pair0, pair1);  // slot n0, slot n1, partner of n0, of n1
            const __m128 partners =
                _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(slots), _MM_SHUFFLE(3, 2, 3, 2)));
            const __m128  rise = _mm_sub_ps(partners, slots);
            const __m128d value = _mm_add_pd(_mm_cvtps_pd(slots), _mm_mul_pd(_mm_cvtps_pd(rise), f));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_castps_si128(_mm_cvtpd_ps(value)));
        }
    };
    Frames frames() const { return Frames{windowL, windowR, double(windowStart), double(windowEnd)}; }

    // Refill so that the window holds frame h, forward from it or backward up to it. Both answer
    // false when the file delivered nothing; the window then covers what it covered before.
    bool refillForward(WaveFile& file, int32_t h);
    bool refillBackward(WaveFile& file, int32_t h);

private:
    // Slot j holds frame windowStart + j. The window never covers more than 1023 frames, so the
    // partner slot of every covered frame lies inside the buffers.
    float*  windowL = nullptr;
    float*  windowR = nullptr;
    int32_t windowStart = 0;
    int32_t windowEnd = 0;

    // True while slot 1023 holds frame windowEnd, read from the file: only then may a forward
    // refill at windowEnd keep that frame instead of reading it again.
    bool seamHeld = false;
};

}  // namespace tapedeck
