// The equalizer's bands marked on the response plot: each band whose gain pin says it does
// something, at the frequency its cut pin stands for, held where the module holds it.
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
