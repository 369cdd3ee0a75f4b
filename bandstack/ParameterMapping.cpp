#include "bandstack/ParameterMapping.h"

#include "bandstack/RoundedMath.h"

namespace bandstack {
namespace {

constexpr float shapeLowest = 0.0001f;  // 0x38D1B717
constexpr float shapeHighest = 0.999f;  // 0x3F7FBE77
constexpr float gainHighest = 2.4f;     // 0x4019999A

}  // namespace

// The branch-free form loses the limit once |a| dwarfs the range: a gain pin at 1e9 came out as
// 0 dB, and an infinite one as a non-number that poisoned its band for good. Values farther than
// the range's own width outside it are therefore first brought to that distance, where the form
// still gives the limit up to rounding; everything nearer keeps its bits.
float clampBetween(float a, float lo, float hi)
{
    const float span = float(double(hi) - lo);
    const float below = float(double(lo) - span), above = float(double(hi) + span);
    if (a < below)
        a = below;
    else if (a > above)
        a = above;
    const float d1 = roundedAbs(float(double(a) - lo));
    const float d2 = roundedAbs(float(double(a) - hi));
    const float s = float((double(lo) + hi) + d1);
    const float t = float(double(s) - d2);
    return float(double(t) * 0.5);
}

float pinToFrequency(float value, float sampleRate)
{
    const float volts = float(double(value) * 10.0);
    const float e = float(double(volts) - 5.0);
    const float p = roundedPow(2.0f, e);
    const float f = float(double(p) * 440.0);
    return clampBetween(f, lowestFrequency, sampleRate);
}

float pinToSlope(float value)
{
    return clampBetween(value, shapeLowest, shapeHighest);
}

float pinToBandwidth(float value)
{
    return float(double(clampBetween(value, shapeLowest, shapeHighest)) * 4.0);
}

float pinToGain(float value)
{
    return float(double(clampBetween(value, -gainHighest, gainHighest)) * 10.0);
}

}  // namespace bandstack
