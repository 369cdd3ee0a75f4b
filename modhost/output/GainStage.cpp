/*
 * Scales each block when a gain is set, then meters the result, so levels and clip counts include
 * the gain. Without a gain the caller's own pointer is returned, uncopied.
 */
#include "modhost/output/GainStage.h"

#include <cmath>

namespace modhost {

GainStage::GainStage(size_t channels, SampleFormat format, std::optional<double> gainDb)
    : channels(channels), scales(gainDb.has_value()), factor(gainDb ? std::pow(10.0, *gainDb / 20.0) : 1.0),
      levels(channels, format)
{
}

const float* GainStage::apply(const float* interleaved, int32_t frames)
{
    if (scales) {
        // The input is const, so the gain works on a copy.
        scaled.assign(interleaved, interleaved + static_cast<size_t>(frames) * channels);
        for (float& sample : scaled)
            sample = static_cast<float>(static_cast<double>(sample) * factor);
        interleaved = scaled.data();
    }
    levels.add(interleaved, frames);
    return interleaved;
}

}  // namespace modhost
