// One second-order recursive section in direct form I, on float samples:
//
//   y[n] = nb0·x[n] + nb1·x[n-1] + nb2·x[n-2] − na1·y[n-1] − na2·y[n-2]
//
// Precision: every stored value (coefficient, state, intermediate of a design) is a float; each is
// computed in double from float operands, left to right, and rounded once when it is stored. So a
// product of two floats is exact before the sum it enters, and both builds give the same bits.
#pragma once

namespace bandstack {

// A plain record: the owner embeds it, clears its state and designs it before the first tick.
struct BiquadSection {
    float a0, a1, a2;     // raw denominator, as the design left it (a0 is the normaliser)
    float b0, b1, b2;     // raw numerator
    float x1, x2;         // x[n-1], x[n-2]
    float y1, y2;         // y[n-1], y[n-2]
    float nb0, nb1, nb2;  // b / a0
    float na1, na2;       // a / a0, with the cookbook's signs (the step subtracts them)
};
static_assert(sizeof(BiquadSection) == 15 * sizeof(float));

// The state to silence; the coefficients stay.
void clearState(BiquadSection& section);

// Coefficients that pass the input through unchanged (nb0 = 1, the rest 0), for a section that has
// no design yet; the state stays.
void setPassThrough(BiquadSection& section);

// Whether the state holds a non-number or a value no signal within reach of the pins comes near.
// Direct form I stays bounded under any fixed stable design, but coefficients that jump at every
// sample among distant designs can pump it up without end; such a section is cleared by its owner
// between two calls.
bool hasRunAway(const BiquadSection& section);

// One sample. The order of the sum is part of the result's bits: x[n-2] and x[n] first.
inline float tick(BiquadSection& section, float x)
{
    const double sum = double(section.nb2) * section.x2 + double(section.nb0) * x + double(section.nb1) * section.x1 -
                       double(section.na1) * section.y1 - double(section.na2) * section.y2;
    const float y = float(sum);
    section.x2 = section.x1;
    section.x1 = x;
    section.y2 = section.y1;
    section.y1 = y;
    return y;
}

// The highest frequency a design takes, as a fraction of the rate. At half the rate itself w0
// rounds to just above pi: the shelves' poles then lie outside the unit circle and the peak's
// hyperbolic sine overflows to non-numbers; in the last few hertz below it the rounded
// coefficients still put the shelves' poles on or outside the circle, and a section once
// overflowed keeps its non-numbers. Up to 0.49 of the rate every design here is stable, so the
// frequency is held there; nothing below changes.
constexpr double highestFrequencyRatio = 0.49;

// The normalised coefficients from the raw ones. No check for a0 = 0.
void normalize(BiquadSection& section);

// The designs replace all coefficients and leave the state alone, so a redesign between two ticks
// continues from the present state. Frequency is limited to [1, 0.49 × rate] (a little below half
// the rate, where the sections stop being stable) and the shape (slope S or bandwidth) to
// [0.0001, 1]; not-a-number frequency or shape takes the lower limit. Far below the rate, where
// the float coefficients of some settings put a pole on or outside the unit circle, such a
// setting is designed at the nearest twelfth of an octave above whose coefficients are stable.
void designLowShelf(BiquadSection& section, float frequency, float gainDb, float slope, float sampleRate);
void designPeak(BiquadSection& section, float frequency, float gainDb, float bandwidth, float sampleRate);
void designHighShelf(BiquadSection& section, float frequency, float gainDb, float slope, float sampleRate);

}  // namespace bandstack
