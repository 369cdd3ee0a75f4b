// The equalizer's bands as the host knows them, for the response plot: each band's frequency pin
// at 1 V per octave with 5 V at 440 Hz, held between 20 Hz and 0.49 times the rate as the module
// holds it, and the gain pin that says whether the band does anything. A module describes only its
// pins' names; which of them make a band is the host's knowledge, as in PinRoles.h.
#pragma once

#include "modhost/lib/Instance.h"
#include "modhost/patch/PatchBinding.h"
#include "modhost/response/ResponseMeasurement.h"

#include <string>
#include <vector>

namespace modhost {

// The centre or corner of every band of `moduleId` whose gain is not 0 dB, from the inputs as
// bound; none for a module the host knows no bands of.
std::vector<ResponseMark> bandMarks(const std::string& moduleId, const Instance& instance,
                                    const std::vector<PinFeed>& feeds, double sampleRate);

}  // namespace modhost
