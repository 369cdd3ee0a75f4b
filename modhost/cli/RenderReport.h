// What a render or a playback tells its user, on standard error so that standard output can carry
// audio: each warning once, and the summary line of what came out.
#pragma once

#include "modhost/output/LevelMeter.h"
#include "modhost/patch/PatchBinding.h"

#include <cstdint>
#include <string>

namespace modhost {

// "modhost: warning: <message>"
void warn(const std::string& message);

// The channels the output format clipped, per channel with its peak, and what to do about it;
// nothing when none did.
void warnClipping(const std::string& target, const BoundPatch& patch, const LevelMeter& meter);

// "<label>: 12.00 s, 2 channels, peak -2.8/-2.7 dBFS, RMS -15.6/-15.7 dBFS, <applied>, <tail>";
// `applied` (the gain) may be empty.
void printSummary(const std::string& label, const BoundPatch& patch, int64_t frames, const LevelMeter& meter,
                  const std::string& applied, const std::string& tail);

// "+2.3 dB"
std::string gainText(double db);

}  // namespace modhost
