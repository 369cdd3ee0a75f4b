// From pin values (1.0 is 10 V) to Hz, slope, octaves and dB.
#include "bandstack/ParameterMapping.h"
#include "bandstack/BiquadSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace bandstack;

// The expected values follow 440 * 2^(10 * (value - 0.5)): 0.3 lies two octaves under 440 and
// gives 110, 1.2 lies seven above and gives 56320. At 2.0 the formula is far beyond any rate in
// the table, so the rate itself comes back. The comparison is exact, so a change that only alters
// the rounding of the mapping fails here too.
TEST(ParameterMapping, FrequencyIsOneVoltPerOctaveFrom440AtFiveVoltsLimitedTo20AndTheRate)
{
    struct Case {
        float value, rate, hz;
    };
    const Case cases[] = {
        {0.4f, 44100, 220},   {0.5f, 44100, 440},    {0.0f, 44100, 20},     {-3.0f, 44100, 20},
        {1.0f, 44100, 14080}, {2.0f, 44100, 44100},  {2.0f, 8000, 8000},    {0.3f, 44100, 110},
        {0.6f, 48000, 880},   {1.2f, 192000, 56320}, {10.0f, 96000, 96000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pinToFrequency(c.value, c.rate), c.hz) << c.value << " at " << c.rate;
    // Above about 1.065 the mapping passes half of 44.1 kHz; the designs hold it there.
    EXPECT_LT(pinToFrequency(1.06f, 44100), 22050.0f);
    // 1.07 is 5.7 octaves above 440 Hz, about 22873 Hz, and comes back unreduced: the ceiling of
    // the mapping is the rate, not half of it.
    EXPECT_GT(pinToFrequency(1.07f, 44100), 22050.0f);
}

TEST(ParameterMapping, GainIsOneVoltPerDbLimitedTo24)
{
    const float threeDb = pinToGain(0.3f);
    EXPECT_LT(threeDb, 3.0f);  // the limit's rounding leaves it a hair below
    EXPECT_NEAR(threeDb, 3.0f, 1e-5f);
    EXPECT_NEAR(pinToGain(0.0f), 0.0f, 1e-6f);
    const float infinity = std::numeric_limits<float>::infinity();
    // The limit is reached at 2.4, since one unit of pin value is 10 dB; infinity has to end at
    // the same 24 dB rather than turn into NaN.
    for (float v : {2.4f, 2.5f, 100.0f, 1e9f, infinity})
        EXPECT_NEAR(pinToGain(v), 24.0f, 1e-5f) << v;
    for (float v : {-2.4f, -3.0f, -1e6f, -infinity})
        EXPECT_NEAR(pinToGain(v), -24.0f, 1e-5f) << v;
}

TEST(ParameterMapping, SlopeAndBandwidthAreLimitedToTheirRange)
{
    EXPECT_NEAR(pinToSlope(1.0f), 0.999f, 1e-6f);
    EXPECT_NEAR(pinToSlope(5.0f), 0.999f, 1e-6f);
    EXPECT_NEAR(pinToSlope(0.0f), 0.0001f, 1e-7f);
    EXPECT_NEAR(pinToSlope(-1.0f), 0.0001f, 1e-7f);
    EXPECT_NEAR(pinToSlope(0.3f), 0.3f, 1e-6f);
    // Bandwidth is four times the limited slope value: 0.3 gives 1.2, and the limits 0.999 and
    // 0.0001 give 3.996 and 0.0004.
    EXPECT_NEAR(pinToBandwidth(0.3f), 1.2f, 1e-6f);
    EXPECT_NEAR(pinToBandwidth(1.0f), 3.996f, 1e-5f);
    EXPECT_NEAR(pinToBandwidth(0.0f), 0.0004f, 1e-7f);
}

TEST(ParameterMapping, EveryBandwidthFromAQuarterUpGivesTheSamePeak)
{
    BiquadSection reference{};
    // 0.26 maps to 1.04, just past the bandwidth of 1 at which the peak design stops widening, so
    // all larger pin values must give identical bytes.
    designPeak(reference, 1000, 9, pinToBandwidth(0.26f), 44100);
    for (float v : {0.3f, 0.5f, 0.999f, 1.0f, 7.0f}) {
        BiquadSection s{};
        designPeak(s, 1000, 9, pinToBandwidth(v), 44100);
        EXPECT_EQ(std::memcmp(&s, &reference, sizeof s), 0) << v;
    }
}

TEST(ParameterMapping, ClampBetweenIsTheValueInsideAndTheNearerLimitOutside)
{
    struct Case {
        float a, lo, hi, expected;
    };
    const Case cases[] = {
        {0.5f, 0.0f, 1.0f, 0.5f},
        {-1.0f, 0.0f, 1.0f, 0.0f},
        {3.0f, 0.0f, 1.0f, 1.0f},
        {220.0f, 20.0f, 44100.0f, 220.0f},
        {0.3f, -2.4f, 2.4f, 0.3f},
        {1e6f, -2.4f, 2.4f, 2.4f},
        {-1e9f, -2.4f, 2.4f, -2.4f},
        {std::numeric_limits<float>::infinity(), 0.0001f, 0.999f, 0.999f},
        {-std::numeric_limits<float>::infinity(), 0.0001f, 0.999f, 0.0001f},
        {1e30f, 20.0f, 8000.0f, 8000.0f},
    };
    for (const Case& c : cases) {
        const float result = clampBetween(c.a, c.lo, c.hi);
        // A few units of rounding of the largest magnitude involved.
        const float tolerance = 4 * std::nextafter(std::fmax(std::fabs(c.lo), std::fabs(c.hi)), 1e30f) * 6e-8f;
        // The tolerance grows with the limits and not with the input: for 1e30 held to 20..8000 it
        // is about 0.002, for 0..1 about 2.4e-7.
        EXPECT_NEAR(result, c.expected, tolerance) << c.a << " in [" << c.lo << ", " << c.hi << "]";
    }
}

}  // namespace
