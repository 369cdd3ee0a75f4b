// The equalizer's five bands as the host knows them, in the order the signal passes them: the
// pins that make each band, the values a band starts from, and the frequency its cut pin stands
// for. A module describes only its pins' names; which of them make a band is the host's knowledge.
#pragma once

#include "bandstack/SectionChain.h"

#include <array>

namespace modhost {

struct EqualizerBand {
    const char* label;
    const char* cutPin;             // centre or corner, 1 V per octave
    const char* shapePin;           // slope or bandwidth
    const char* gainPin;            // 1 V per dB: at 0 V the band does nothing
    double      startUpCutVolts;    // what the band is designed from until its cut pin
    double      startUpShapeVolts;  // or shape pin reads anything but 0 V
};

extern const std::array<EqualizerBand, bandstack::chainLength> equalizerBands;

// The frequency of a cut pin at `volts`, in Hz: 440 Hz at 5 V, twice as high a volt higher.
double cutFrequency(double volts);

// The same, held where the module holds a band's frequency: between the lowest frequency of its
// pins and the highest fraction of the rate its designs take.
double heldCutFrequency(double volts, double sampleRate);

}  // namespace modhost
