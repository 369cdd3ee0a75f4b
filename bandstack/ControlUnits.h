// From the equalizer's controls in their units to its pin values (1.0 is 10 V), the exact inverse
// of the module's own mapping (ParameterMapping.h): 1 V per octave with 5 V at 440 Hz, 1 V per dB,
// a shelf's slope as the pin's value itself, and a peak's width in octaves (measured at half its
// gain in dB) at 5 V an octave. Each control is first held to its range, as the LV2 edition
// declares it, which also keeps every pin but one from 0.0, where the equalizer would keep a
// band's start-up setting until the pin moves: only 0 dB is 0.0, and every band starts at 0 dB.
#pragma once

#include <cstdint>

namespace bandstack {

struct ControlRange {
    float minimum;
    float maximum;
};

constexpr ControlRange frequencyRange{20.0f, 20000.0f};  // Hz
constexpr ControlRange slopeRange{0.0001f, 0.999f};      // the shelves' slope S
constexpr ControlRange widthRange{0.0002f, 0.5f};        // octaves
constexpr ControlRange gainRange{-24.0f, 24.0f};         // dB

float frequencyToPin(float hz);
float slopeToPin(float slope);
float widthToPin(float octaves);
float gainToPin(float gainDb);

// The pin value of control pin `pin` (1 to 15: each band's frequency, shape and gain, the low
// shelf first, the high shelf last) for the control's `value`.
float controlToPin(int32_t pin, float value);

}  // namespace bandstack
