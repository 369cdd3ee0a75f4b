// The magnitude response of a one-in, one-out module, measured through its exports: an impulse on
// its first signal input, its first signal output recorded, and the spectrum of that recording.
#pragma once

#include "modhost/render/PatchBinding.h"

#include <string>
#include <vector>

namespace modhost {

struct ResponseCurve {
    double              sampleRate = 44100.0;
    std::vector<double> frequencies;   // Hz, logarithmically spaced from 20 Hz to half the rate
    std::vector<double> magnitudesDb;  // output over input
};

// The pins the measurement drives and reads: the module's first signal input and output, or -1.
int32_t responseInputPin(const Instance& instance);
int32_t responseOutputPin(const Instance& instance);

// `patch` holds one module with its inputs bound; its first signal input is replaced by the
// impulse. Long enough (a power of two of at least two seconds) that filters down to 20 Hz have
// decayed. `points` frequencies are reported.
ResponseCurve measureResponse(BoundPatch& patch, int points = 600);

}  // namespace modhost
