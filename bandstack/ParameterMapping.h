// From the control pins' values (1.0 is 10 V) to the designs' units. Every stored intermediate is
// a float computed in double, like the designs.
#pragma once

namespace bandstack {

// Limits a to [lo, hi] as ((lo + hi) + |a − lo| − |a − hi|) / 2. Inside the range
// the result is a only up to a few units of float rounding; outside it is the nearer limit up to
// the same rounding, however far outside (infinities included).
float clampBetween(float a, float lo, float hi);

// The lowest frequency a frequency pin gives, in Hz.
constexpr float lowestFrequency = 20.0f;

// 1 V per octave, 5 V at 440 Hz, limited to [lowestFrequency, rate]: the designs hold it at rate / 2.
float pinToFrequency(float value, float sampleRate);

// The shelves' slope S: 10 V is 0.999.
float pinToSlope(float value);

// The peaks' bandwidth in octaves: 10 V is 3.996, which the peaking design limits to 1.
float pinToBandwidth(float value);

// 1 V per dB, ±24 dB.
float pinToGain(float value);

}  // namespace bandstack
