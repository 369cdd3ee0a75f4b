// The three designs against the published formulas, and the section's own step and limits.
#include "bandstack/BiquadSection.h"
#include "Cookbook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using bandstack::BiquadSection;
using cookbook::Kind;

namespace {

// Picks the design by kind, so that one table of cases can cover all three. `shape` is passed on
// as the slope of a shelf or the bandwidth of a peak. The section starts zeroed, so its state is
// silent.
BiquadSection designed(Kind kind, float f, float gainDb, float shape, float rate)
{
    BiquadSection s{};
    switch (kind) {
    case Kind::lowShelf:
        bandstack::designLowShelf(s, f, gainDb, shape, rate);
        break;
    case Kind::peak:
        bandstack::designPeak(s, f, gainDb, shape, rate);
        break;
    case Kind::highShelf:
        bandstack::designHighShelf(s, f, gainDb, shape, rate);
        break;
    }
    return s;
}

// Walks the section as 15 consecutive floats from a0: six raw coefficients, five normalized ones
// and four of state. A field added to or moved within the section must be matched here.
bool finite(const BiquadSection& s)
{
    const float* v = &s.a0;
    for (int i = 0; i < 15; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Compares bits, not values, so even 0 and -0 differ. It covers the six raw coefficients from a0
// and the five normalized ones from nb0, which must each lie in a row, and leaves the state out.
bool sameCoefficients(const BiquadSection& a, const BiquadSection& b)
{
    return std::memcmp(&a.a0, &b.a0, 6 * sizeof(float)) == 0 && std::memcmp(&a.nb0, &b.nb0, 5 * sizeof(float)) == 0;
}

struct DesignCase {
    Kind  kind;
    float frequency, gainDb, shape, rate;
};

// GoogleTest finds this operator when it prints a case, so a failure names its settings instead of
// raw bytes. The names are indexed by the kind's number and must keep the order of Kind.
std::ostream& operator<<(std::ostream& os, const DesignCase& c)
{
    const char* names[] = {"low shelf", "peak", "high shelf"};
    return os << names[int(c.kind)] << ' ' << c.frequency << " Hz " << c.gainDb << " dB shape " << c.shape << " at "
              << c.rate;
}

const DesignCase responseCases[] = {
    {Kind::lowShelf, 1000, 12, 0.5f, 44100},  {Kind::lowShelf, 100, -12, 1.0f, 48000},
    {Kind::lowShelf, 300, 24, 0.2f, 96000},   {Kind::lowShelf, 1000, -24, 0.999f, 192000},
    {Kind::lowShelf, 500, 6, 0.7f, 8000},     {Kind::lowShelf, 3000, -6, 0.05f, 8000},
    {Kind::lowShelf, 15000, 9, 0.5f, 44100},  {Kind::lowShelf, 80000, 12, 1.0f, 192000},
    {Kind::peak, 1000, 12, 1.0f, 44100},      {Kind::peak, 200, -24, 0.25f, 48000},
    {Kind::peak, 5000, 18, 0.5f, 96000},      {Kind::peak, 2000, 24, 1.0f, 192000},
    {Kind::peak, 20000, -12, 0.8f, 192000},   {Kind::peak, 1000, 6, 0.1f, 8000},
    {Kind::peak, 3500, -18, 1.0f, 8000},      {Kind::peak, 12000, 9, 0.6f, 44100},
    {Kind::highShelf, 1000, 12, 0.5f, 44100}, {Kind::highShelf, 100, -12, 1.0f, 48000},
    {Kind::highShelf, 8000, 24, 0.3f, 96000}, {Kind::highShelf, 2000, -24, 0.999f, 192000},
    {Kind::highShelf, 500, 6, 0.7f, 8000},    {Kind::highShelf, 3000, -6, 0.05f, 8000},
    {Kind::highShelf, 15000, 9, 0.5f, 44100}, {Kind::highShelf, 50000, -12, 1.0f, 192000},
};

class DesignResponse : public testing::TestWithParam<DesignCase> {};

// Both sides are evaluated as magnitude responses, so this checks the coefficients alone, without
// running the section.
TEST_P(DesignResponse, MatchesTheFormulasWithin5HundredthsOfADb)
{
    const DesignCase&            c = GetParam();
    const BiquadSection          s = designed(c.kind, c.frequency, c.gainDb, c.shape, c.rate);
    const cookbook::Coefficients reference = cookbook::design(c.kind, c.frequency, c.gainDb, c.shape, c.rate);
    for (double f : cookbook::audioBand(c.rate))
        EXPECT_NEAR(cookbook::magnitudeDb(s, f, c.rate), cookbook::magnitudeDb(reference, f, c.rate), 0.05)
            << "at " << f << " Hz";
}

TEST_P(DesignResponse, SineTonesThroughTheSectionMatchTheFormulas)
{
    const DesignCase&            c = GetParam();
    const BiquadSection          s = designed(c.kind, c.frequency, c.gainDb, c.shape, c.rate);
    const cookbook::Coefficients reference = cookbook::design(c.kind, c.frequency, c.gainDb, c.shape, c.rate);
    for (double f : cookbook::audioBand(c.rate, 12))
        EXPECT_NEAR(cookbook::measuredGainDb(s, f, c.rate), cookbook::magnitudeDb(reference, f, c.rate), 0.05)
            << "at " << f << " Hz";
}

// Every row of the table runs through both parameterized tests above.
INSTANTIATE_TEST_SUITE_P(Designs, DesignResponse, testing::ValuesIn(responseCases));

// With 12 dB the level at the corner is 6 dB. The high shelf mirrors the low one: the full gain is
// at 20 kHz and none at 20 Hz.
TEST(BiquadSectionDesign, ShelvesAtOneKilohertzReachTheirGainAtTheFarEndAndHalfAtTheCorner)
{
    const BiquadSection low = designed(Kind::lowShelf, 1000, 12, 0.5f, 44100);
    EXPECT_NEAR(cookbook::measuredGainDb(low, 20, 44100), 12.0, 0.1);
    EXPECT_NEAR(cookbook::measuredGainDb(low, 1000, 44100), 6.0, 0.1);
    EXPECT_NEAR(cookbook::measuredGainDb(low, 20000, 44100), 0.0, 0.1);
    const BiquadSection high = designed(Kind::highShelf, 1000, 12, 0.5f, 44100);
    EXPECT_NEAR(cookbook::measuredGainDb(high, 20, 44100), 0.0, 0.1);
    EXPECT_NEAR(cookbook::measuredGainDb(high, 1000, 44100), 6.0, 0.1);
    EXPECT_NEAR(cookbook::measuredGainDb(high, 20000, 44100), 12.0, 0.1);
}

// 200 Hz and 5000 Hz are each a factor of 5 from the centre, about 2.3 octaves.
TEST(BiquadSectionDesign, PeakAtOneKilohertzIsTwelveDbThereAndFlatTwoOctavesAndMoreAway)
{
    const BiquadSection peak = designed(Kind::peak, 1000, 12, 1.0f, 44100);
    EXPECT_NEAR(cookbook::measuredGainDb(peak, 1000, 44100), 12.0, 0.01);
    EXPECT_LT(cookbook::measuredGainDb(peak, 200, 44100), 0.1);
    EXPECT_LT(cookbook::measuredGainDb(peak, 5000, 44100), 0.1);
}

// At 0 dB the amplitude factor in the formulas is 1, which makes the two polynomials the same. The
// comparison is exact, so both must be computed to identical floats and not merely to close ones.
TEST(BiquadSectionDesign, ZeroDbMakesNumeratorEqualDenominatorInEveryDesign)
{
    for (Kind kind : {Kind::lowShelf, Kind::peak, Kind::highShelf}) {
        for (float f : {30.0f, 440.0f, 9000.0f}) {
            const BiquadSection s = designed(kind, f, 0.0f, 0.6f, 48000);
            EXPECT_EQ(s.b0, s.a0);
            EXPECT_EQ(s.b1, s.a1);
            EXPECT_EQ(s.b2, s.a2);
        }
    }
}

// Each row: a design's arguments, and the arguments it must be designed as.
struct LimitCase {
    Kind  kind;
    float frequency, shape, asFrequency, asShape;
};

TEST(BiquadSectionDesign, FrequencyAndShapeAreLimitedBeforeTheDesign)
{
    const float     nan = std::numeric_limits<float>::quiet_NaN();
    // At 44.1 kHz the upper frequency limit is 0.49 × 44100 = 21609 Hz and the lower one is 1 Hz;
    // the shape is kept within 0.0001 and 1. A NaN, which compares false with everything, must
    // come out at the lower limit of either argument.
    const LimitCase cases[] = {
        {Kind::lowShelf, 0.5f, 0.5f, 1.0f, 0.5f},          {Kind::peak, 0.5f, 0.5f, 1.0f, 0.5f},
        {Kind::highShelf, -100.0f, 0.5f, 1.0f, 0.5f},      {Kind::lowShelf, nan, 0.5f, 1.0f, 0.5f},
        {Kind::lowShelf, 30000.0f, 0.5f, 21609.0f, 0.5f},  {Kind::highShelf, 1e9f, 0.5f, 21609.0f, 0.5f},
        {Kind::peak, 22050.0f, 0.5f, 21609.0f, 0.5f},      {Kind::lowShelf, 500.0f, 0.0f, 500.0f, 0.0001f},
        {Kind::highShelf, 500.0f, -1.0f, 500.0f, 0.0001f}, {Kind::lowShelf, 500.0f, 2.0f, 500.0f, 1.0f},
        {Kind::highShelf, 500.0f, nan, 500.0f, 0.0001f},   {Kind::peak, 500.0f, 3.0f, 500.0f, 1.0f},
        {Kind::peak, 500.0f, 3.996f, 500.0f, 1.0f},        {Kind::peak, 500.0f, 0.0f, 500.0f, 0.0001f},
        {Kind::peak, 500.0f, nan, 500.0f, 0.0001f},
    };
    for (const LimitCase& c : cases) {
        const BiquadSection s = designed(c.kind, c.frequency, 9.0f, c.shape, 44100);
        // The limited design must match bit for bit the one made at the limit, so the argument has
        // to be replaced by the limit before anything is computed from it.
        EXPECT_TRUE(sameCoefficients(s, designed(c.kind, c.asFrequency, 9.0f, c.asShape, 44100)))
            << int(c.kind) << ' ' << c.frequency << ' ' << c.shape;
        EXPECT_TRUE(finite(s));
    }
}

// Near half the rate the rounded coefficients put the poles on or outside the unit circle (and the
// peak's sinh overflows), so every design holds its frequency at 0.49 of the rate. Held there,
// each stays bounded on a million samples of noise, for every gain and shape.
TEST(BiquadSectionDesign, FrequenciesFromJustBelowHalfTheRateOnAreHeldWhereTheDesignIsStable)
{
    for (float rate : {8000.0f, 44100.0f, 192000.0f}) {
        // Multiplied in double and rounded once to float, giving 3920, 21609 and 94080 Hz for the
        // three rates.
        const float hold = float(rate * 0.49);
        for (Kind kind : {Kind::lowShelf, Kind::peak, Kind::highShelf}) {
            for (float shape : {0.0001f, 0.5f, 1.0f}) {
                for (float gain : {-24.0f, 24.0f}) {
                    BiquadSection s = designed(kind, hold, gain, shape, rate);
                    // The first value is the very next float above the hold, so the limit is
                    // checked at its edge; the others lie further up, to the full rate. All must
                    // give the coefficients of the hold itself.
                    for (float f : {std::nextafter(hold, 1e30f), rate / 2 - 1, rate / 2, rate})
                        EXPECT_TRUE(sameCoefficients(designed(kind, f, gain, shape, rate), s)) << f;
                    bandstack::clearState(s);
                    float    largest = 0.0f;
                    uint32_t noise = 1;
                    for (int n = 0; n < 1000000; ++n) {
                        // A linear congruential generator on wrapping 32-bit arithmetic, so every
                        // run and platform gets the same noise.
                        noise = noise * 1664525u + 1013904223u;
                        // Read as signed and scaled by 0.5 / 2^31, the noise lies between -0.5 and
                        // 0.5.
                        const float x = float(int32_t(noise)) * (0.5f / 2147483648.0f);
                        largest = std::max(largest, std::fabs(bandstack::tick(s, x)));
                    }
                    // A gain of 24 dB is a factor of about 15.8, which takes a steady input of 0.5
                    // to about 8. The bound of 100 leaves room for transients and still catches
                    // growth.
                    EXPECT_LT(largest, 100.0f) << int(kind) << ' ' << rate << ' ' << shape << ' ' << gain;
                }
            }
        }
    }
}

TEST(BiquadSectionDesign, JustBelowTheHoldTheDesignFollowsTheFormulas)
{
    const float rate = 44100, gain = 12;
    for (Kind kind : {Kind::lowShelf, Kind::peak, Kind::highShelf}) {
        // 9 Hz below the hold of 21609 Hz, so the frequency is used as given and must follow the
        // reference up to the corner itself.
        const float                  f = 21600;
        const BiquadSection          s = designed(kind, f, gain, 1.0f, rate);
        const cookbook::Coefficients reference = cookbook::design(kind, f, gain, 1.0f, rate);
        for (double probe : {1000.0, 15000.0, 20000.0, 21600.0})
            EXPECT_NEAR(cookbook::magnitudeDb(s, probe, rate), cookbook::magnitudeDb(reference, probe, rate), 0.05);
    }
}

TEST(BiquadSectionDesign, RedesignKeepsTheStateAndClearStateKeepsTheCoefficients)
{
    BiquadSection s = designed(Kind::peak, 1000, 12, 1.0f, 44100);
    bandstack::clearState(s);
    // Three samples fill all four state values; x1 then holds 0.125 and x2 holds -0.25.
    for (float x : {0.5f, -0.25f, 0.125f})
        bandstack::tick(s, x);
    const BiquadSection before = s;
    // Another kind of design, so every coefficient may change while the state must not. That is
    // what lets a running section be redesigned without a break in its signal.
    bandstack::designLowShelf(s, 200, -6, 0.5f, 44100);
    EXPECT_EQ(s.x1, before.x1);
    EXPECT_EQ(s.x2, before.x2);
    EXPECT_EQ(s.y1, before.y1);
    EXPECT_EQ(s.y2, before.y2);
    EXPECT_TRUE(sameCoefficients(s, designed(Kind::lowShelf, 200, -6, 0.5f, 44100)));

    const BiquadSection designedState = s;
    bandstack::clearState(s);
    EXPECT_TRUE(sameCoefficients(s, designedState));
    EXPECT_EQ(s.x1, 0.0f);
    EXPECT_EQ(s.x2, 0.0f);
    EXPECT_EQ(s.y1, 0.0f);
    EXPECT_EQ(s.y2, 0.0f);
    // With cleared state and zero input nothing is left to feed back, so the output is exactly 0
    // and not just small.
    for (int n = 0; n < 100; ++n)
        EXPECT_EQ(bandstack::tick(s, 0.0f), 0.0f);
}

// The step's order of operations is part of its bits; a reordered sum or a fused multiply-add
// gives other bits for some of these.
TEST(BiquadSectionTick, EvaluatesTheSumInItsOrderInDoubleAndRoundsOnce)
{
    BiquadSection s = designed(Kind::peak, 3000, 7, 0.4f, 44100);
    bandstack::clearState(s);
    uint32_t noise = 12345;
    for (int n = 0; n < 10000; ++n) {
        noise = noise * 1664525u + 1013904223u;
        const float  x = float(int32_t(noise)) * (1.0f / 2147483648.0f);
        // The expected value is computed before the call to tick, because the step shifts the
        // state this sum reads. Regrouping the sum here would round differently, so its order has
        // to stay in line with tick.
        const double exact = double(s.nb2) * s.x2 + double(s.nb0) * x;
        const double sum = ((exact + double(s.nb1) * s.x1) - double(s.na1) * s.y1) - double(s.na2) * s.y2;
        const float  expected = float(sum);
        const float  previousX = s.x1, previousY = s.y1;
        // Stops at the first difference: the output feeds back, so every later sample would differ
        // too.
        ASSERT_EQ(bandstack::tick(s, x), expected);
        // After the step the older pair holds what the newer pair held, and the newer pair holds
        // this input and the output already rounded to float.
        EXPECT_EQ(s.x2, previousX);
        EXPECT_EQ(s.x1, x);
        EXPECT_EQ(s.y2, previousY);
        EXPECT_EQ(s.y1, expected);
    }
}

TEST(BiquadSectionDesign, NormalizeDividesByA0)
{
    BiquadSection s{};
    // Dividing by 3 leaves no exact float result, so the comparisons also pin the rounding. The
    // raw a0 has to survive the division, as the last check shows.
    s.a0 = 3.0f;
    s.a1 = -1.0f;
    s.a2 = 0.5f;
    s.b0 = 1.0f;
    s.b1 = 2.0f;
    s.b2 = -7.0f;
    bandstack::normalize(s);
    EXPECT_EQ(s.nb0, 1.0f / 3.0f);
    EXPECT_EQ(s.nb1, 2.0f / 3.0f);
    EXPECT_EQ(s.nb2, -7.0f / 3.0f);
    EXPECT_EQ(s.na1, -1.0f / 3.0f);
    EXPECT_EQ(s.na2, 0.5f / 3.0f);
    EXPECT_EQ(s.a0, 3.0f);
}

}  // namespace

namespace {

// The larger pole radius of z² + na1·z + na2, from the roots in long double.
long double poleRadius(const BiquadSection& s)
{
    // With a negative discriminant the poles are a conjugate pair whose product is a2, so each has
    // radius √a2. For a1 = -1.8 and a2 = 0.9 the discriminant is -0.36 and the radius about 0.949.
    const long double a1 = s.na1, a2 = s.na2, d = a1 * a1 - 4 * a2;
    if (d < 0)
        return std::sqrt(a2);
    const long double r = std::sqrt(d);
    // Two real poles can lie at different distances from the origin, and the farther one decides
    // the stability.
    return std::max(std::fabs((-a1 + r) / 2), std::fabs((-a1 - r) / 2));
}

}  // namespace

// Far below the rate cos w0 and 1 ± alpha/A round so close to 1 that the float coefficients of
// some settings put a pole on or outside the unit circle (a low shelf at 20 Hz, +24 dB, slope 0.9
// at 192 kHz reached 1.0001 and grew to 1e23 in a million samples). Over the lowest frequencies,
// every gain and shape, at rates up to 768 kHz, every design now has its poles inside.
TEST(BiquadSectionDesign, FarBelowTheRateEveryDesignKeepsItsPolesInsideTheUnitCircle)
{
    for (float rate : {8000.0f, 44100.0f, 96000.0f, 192000.0f, 768000.0f}) {
        for (Kind kind : {Kind::lowShelf, Kind::peak, Kind::highShelf}) {
            for (int step = 0; step <= 120; ++step) {
                // Equal steps in the exponent space the frequencies evenly in octaves: at 192 kHz
                // they run from 1 Hz at step 0 to 384 Hz at step 120.
                const float f = float(std::pow(rate * 2e-3, step / 120.0));  // 1 Hz to 0.002 of the rate
                // 1.5 and its multiples are exact in float, so the loop reaches 24 precisely and
                // takes 33 gains.
                for (float gain = -24.0f; gain <= 24.0f; gain += 1.5f) {
                    for (float shape : {0.0001f, 0.0004f, 0.01f, 0.3f, 0.9f, 0.999f, 1.0f}) {
                        const BiquadSection s = designed(kind, f, gain, shape, rate);
                        // A radius of exactly 1 fails as well, since such a pole never decays. The
                        // assertion ends the test at the first bad setting, out of more than
                        // 400,000.
                        ASSERT_LT(poleRadius(s), 1.0L)
                            << int(kind) << ' ' << rate << ' ' << f << ' ' << gain << ' ' << shape;
                    }
                }
            }
        }
    }
}

TEST(BiquadSectionDesign, TheLowShelfThatOnceGrewWithoutBoundStaysBounded)
{
    // Runs one setting from the range above through the step itself, so that rounding in the
    // fed-back output counts too and not only the position of the poles.
    BiquadSection s = designed(Kind::lowShelf, 20.0f, 24.0f, 0.9f, 192000.0f);
    bandstack::clearState(s);
    float    largest = 0.0f;
    uint32_t noise = 1;
    for (int n = 0; n < 1000000; ++n) {
        noise = noise * 1664525u + 1013904223u;
        const float x = float(int32_t(noise)) * (0.5f / 2147483648.0f);
        largest = std::max(largest, std::fabs(bandstack::tick(s, x)));
    }
    EXPECT_LT(largest, 100.0f);
}

TEST(BiquadSection, PassThroughGivesTheInputBackAndKeepsTheState)
{
    BiquadSection s = designed(Kind::peak, 1000, 12, 1.0f, 44100);
    bandstack::clearState(s);
    bandstack::tick(s, 0.5f);
    // Called with a sample already in the state, which has to stay there without reaching the
    // output.
    bandstack::setPassThrough(s);
    EXPECT_EQ(s.x1, 0.5f);
    // The inputs reach from 3e-30 to 1e30, and 0 comes right after the largest, so any weight left
    // on an earlier sample would show in the result.
    for (float x : {0.25f, -1.0f, 3e-30f, 1e30f, 0.0f})
        EXPECT_EQ(bandstack::tick(s, x), x);
}

TEST(BiquadSection, RunAwayIsANonNumberOrAStateBeyondTenBillionInAnyOfTheFour)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The limit itself still counts as sound and 1.01e10 does not, for either sign. A NaN needs
    // its own care, because a plain comparison with the limit is false for it.
    const struct {
        float value;
        bool  runAway;
    } cases[] = {
        {0.0f, false},     {1.0f, false}, {-2e6f, false}, {1e10f, false}, {-1e10f, false}, {1.01e10f, true},
        {-1.01e10f, true}, {1e30f, true}, {inf, true},    {-inf, true},   {nan, true},
    };
    for (const auto& c : cases) {
        // The pointer to member puts the value into one state field at a time while clearState
        // keeps the others at 0, so a check that skips a field fails here.
        for (float BiquadSection::*field :
             {&BiquadSection::x1, &BiquadSection::x2, &BiquadSection::y1, &BiquadSection::y2}) {
            BiquadSection s = designed(Kind::peak, 1000, 12, 1.0f, 44100);
            bandstack::clearState(s);
            s.*field = c.value;
            EXPECT_EQ(bandstack::hasRunAway(s), c.runAway) << c.value;
        }
    }
}
