// The equalizer's controls in their units turned into pin values, checked against the module's own
// mapping from pin values to Hz, slope, bandwidth and dB: a control's value comes back through the
// module up to the few units of float rounding the module's limit adds, ends of the range included.
#include "bandstack/ControlUnits.h"
#include "bandstack/ParameterMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace bandstack;

constexpr float rate = 48000.0f;

TEST(ControlUnits, FrequencyComesBackInHz)
{
    for (float hz : {20.0f, 27.5f, 100.0f, 220.0f, 440.0f, 1000.0f, 3520.0f, 12345.0f, 20000.0f})
        EXPECT_NEAR(pinToFrequency(frequencyToPin(hz), rate), hz, hz * 1e-6f) << hz;
    // The octaves of the pins: 220 Hz is the module's default of 4 V, 440 Hz is 5 V.
    EXPECT_EQ(frequencyToPin(220.0f), 0.4f);
    EXPECT_EQ(frequencyToPin(440.0f), 0.5f);
}

TEST(ControlUnits, GainComesBackInDb)
{
    for (float db : {-24.0f, -12.5f, -3.0f, -0.25f, 0.0f, 0.25f, 3.0f, 6.0f, 24.0f})
        EXPECT_NEAR(pinToGain(gainToPin(db)), db, 1e-5f) << db;
    EXPECT_EQ(gainToPin(0.0f), 0.0f);
    EXPECT_EQ(pinToGain(gainToPin(24.0f)), 24.0f);
    EXPECT_EQ(pinToGain(gainToPin(-24.0f)), -24.0f);
}

TEST(ControlUnits, SlopeComesBackAsItself)
{
    for (float slope : {0.0001f, 0.05f, 0.3f, 0.8f, 0.999f})
        EXPECT_NEAR(pinToSlope(slopeToPin(slope)), slope, 2e-7f) << slope;
}

// The module's bandwidth is twice the peak's width in octaves at half its gain in dB, and the
// design takes it up to 1, half an octave.
TEST(ControlUnits, WidthComesBackInOctaves)
{
    for (float octaves : {0.0002f, 0.01f, 0.1f, 0.25f, 0.4f, 0.49f})
        EXPECT_NEAR(pinToBandwidth(widthToPin(octaves)) / 2.0f, octaves, octaves * 2e-6f + 1e-7f) << octaves;
    // The widest is the module's default, which its design holds at exactly 1.
    EXPECT_EQ(widthToPin(0.5f), 0.3f);
    EXPECT_GE(pinToBandwidth(widthToPin(0.5f)), 1.0f);
}

// Out of range, infinite: held to the port's range, never a pin of 0.0 but for 0 dB.
TEST(ControlUnits, ValuesBeyondTheRangeAreHeldToIt)
{
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(frequencyToPin(0.0f), frequencyToPin(20.0f));
    EXPECT_EQ(frequencyToPin(-5.0f), frequencyToPin(20.0f));
    EXPECT_EQ(frequencyToPin(inf), frequencyToPin(20000.0f));
    EXPECT_EQ(slopeToPin(0.0f), 0.0001f);
    EXPECT_EQ(slopeToPin(5.0f), 0.999f);
    EXPECT_EQ(widthToPin(0.0f), widthToPin(0.0002f));
    EXPECT_EQ(widthToPin(inf), 0.3f);
    EXPECT_EQ(gainToPin(-inf), gainToPin(-24.0f));
    EXPECT_EQ(gainToPin(100.0f), gainToPin(24.0f));
    for (int32_t pin = 1; pin <= 15; ++pin) {
        if (pin % 3 == 0)
            continue;  // a gain
        for (float value : {-inf, -1.0f, 0.0f, 1e-30f, inf})
            EXPECT_NE(controlToPin(pin, value), 0.0f) << "pin " << pin << " at " << value;
    }
}

TEST(ControlUnits, EachPinTakesItsBandsUnit)
{
    EXPECT_EQ(controlToPin(1, 1000.0f), frequencyToPin(1000.0f));   // Low Cut
    EXPECT_EQ(controlToPin(2, 0.5f), slopeToPin(0.5f));             // Low Slope
    EXPECT_EQ(controlToPin(3, 6.0f), gainToPin(6.0f));              // Low Gain
    EXPECT_EQ(controlToPin(5, 0.2f), widthToPin(0.2f));             // Mid-Lo BW
    EXPECT_EQ(controlToPin(8, 0.2f), widthToPin(0.2f));             // Mid BW
    EXPECT_EQ(controlToPin(11, 0.2f), widthToPin(0.2f));            // Mid-Hi BW
    EXPECT_EQ(controlToPin(13, 5000.0f), frequencyToPin(5000.0f));  // Hi Cut
    EXPECT_EQ(controlToPin(14, 0.5f), slopeToPin(0.5f));            // Hi Slope
    EXPECT_EQ(controlToPin(15, -6.0f), gainToPin(-6.0f));           // Hi Gain
}

}  // namespace
