#include "bandstack/ParameterMapping.h"

#include "bandstack/RoundedMath.h"

namespace bandstack {
namespace {

constexpr float lowestFrequency = 20.0f;
constexpr float shapeLowest = 0.0001f;  // 0x38D1B717
constexpr float shapeHighest = 0.999f;  // 0x3F7FBE77
constexpr float gainHighest = 2.4f;     // 0x4019999A

}  // namespace

float clampBetween(float a, float lo, float hi)
{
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

float pinToSlope(float value) { return clampBetween(value, shapeLowest, shapeHighest); }

float pinToBandwidth(float value)
{
    return float(double(clampBetween(value, shapeLowest, shapeHighest)) * 4.0);
}

float pinToGain(float value)
{
    return float(double(clampBetween(value, -gainHighest, gainHighest)) * 10.0);
}

}  // namespace bandstack
