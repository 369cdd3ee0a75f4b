// The equalizer's magnitude response for a set of control pin values, from the coefficients the
// module itself designs for them (EqualizerModule::designedBand): what the inline display draws.
#pragma once

#include "bandstack/BiquadSection.h"
#include "lv2/bandstack/BandstackPorts.h"

#include <array>

namespace lv2 {

class ResponseCurve {
public:
    // `pins` holds the fifteen control pins' values, the first for pin 1.
    ResponseCurve(const std::array<float, 15>& pins, float sampleRate);

    // The gain of the five bands in series at `hz`, in dB.
    double decibelsAt(double hz) const;

private:
    std::array<bandstack::BiquadSection, bandCount> sections;
    double                                          rate;
};

}  // namespace lv2
