// The magnitude response of a one-in, one-out module, measured through its exports: an impulse on
// its first signal input, its first signal output recorded until it has died away, and the
// spectrum of that recording.
#pragma once

#include "modhost/patch/PatchBinding.h"

#include <string>
#include <vector>

namespace modhost {

// A frequency where the response may change within a fraction of a semitone: a band's centre or
// corner. The measurement reads extra points closely around it, and a plot marks it.
struct ResponseMark {
    std::string label;  // "Mid", for a plot
    double      hz = 0.0;
};

struct ResponseCurve {
    double                    sampleRate = 44100.0;
    std::vector<double>       frequencies;     // Hz, ascending from 20 Hz to half the rate
    std::vector<double>       magnitudesDb;    // output over input
    std::vector<ResponseMark> marks;           // those within the range, ascending
    bool                      silent = false;  // the output never left 0 V: the input does not reach it
};

// The pins the measurement drives and reads: the module's first signal input and output, or -1.
int32_t responseInputPin(const Instance& instance);
int32_t responseOutputPin(const Instance& instance);

// `patch` holds one module with its inputs bound; its first signal input is replaced by the
// impulse. The recording lasts at least two seconds and on until the output has fallen 200 dB
// below its peak (a needle-narrow peak rings for tens of seconds), at most 2^22 samples.
// `points` frequencies are spaced logarithmically; around each mark come points from a hundred
// thousandth of an octave to a fifth of an octave away on either side, read from the recording
// exactly rather than between the spectrum's bins, so that a needle-narrow notch shows its depth.
ResponseCurve measureResponse(BoundPatch& patch, const std::vector<ResponseMark>& marks = {}, int points = 600);

}  // namespace modhost
