#include "bandstack/ControlUnits.h"

#include <algorithm>
#include <cmath>

namespace bandstack {

namespace {

// The module's own BW default, 3 V. The peaking design holds every BW from 2.5 V up at its widest
// peak, half an octave; 2.5 V itself comes out a hair narrower through the rounding of the
// module's limit, so the widest peak is sent as the default, which is the widest exactly.
constexpr float widestPeakPin = 0.3f;

float held(float value, ControlRange range)
{
    return std::clamp(value, range.minimum, range.maximum);
}

}  // namespace

float frequencyToPin(float hz)
{
    return static_cast<float>((std::log2(held(hz, frequencyRange) / 440.0) + 5.0) / 10.0);
}

float slopeToPin(float slope)
{
    return held(slope, slopeRange);
}

float widthToPin(float octaves)
{
    const float width = held(octaves, widthRange);
    return width == widthRange.maximum ? widestPeakPin : static_cast<float>(width / 2.0);
}

float gainToPin(float gainDb)
{
    return static_cast<float>(held(gainDb, gainRange) / 10.0);
}

float controlToPin(int32_t pin, float value)
{
    const int32_t band = (pin - 1) / 3;
    switch ((pin - 1) % 3) {
    case 0:
        return frequencyToPin(value);
    case 1:
        return band == 0 || band == 4 ? slopeToPin(value) : widthToPin(value);
    default:
        return gainToPin(value);
    }
}

}  // namespace bandstack
