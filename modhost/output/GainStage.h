// A render's blocks on their way out at a fixed gain, measured as they pass: the gain a patch's
// [output] gain_db asks for, the one a normalize pass found, or none.
#pragma once

#include "modhost/output/LevelMeter.h"
#include "modhost/output/SampleFormat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace modhost {

class GainStage {
public:
    GainStage(size_t channels, SampleFormat format, std::optional<double> gainDb);

    // The block at the gain, every sample rounded once to float, and measured; the answer holds
    // until the next call.
    const float* apply(const float* interleaved, int32_t frames);
    // What has passed, at the gain.
    const LevelMeter& meter() const { return levels; }

private:
    size_t             channels;
    bool               scales;
    double             factor;  // 10^(dB/20)
    std::vector<float> scaled;
    LevelMeter         levels;
};

}  // namespace modhost
