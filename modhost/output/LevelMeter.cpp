/*
 * Gathers each channel's peak, sum of squares and clip count block by block, and works out dB only
 * when asked.
 */
#include "modhost/output/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace modhost {

LevelMeter::LevelMeter(size_t channels, SampleFormat format)
    : format(format), peaks(channels, 0.0), squares(channels, 0.0), clippedSamples(channels, 0)
{
}

void LevelMeter::add(const float* interleaved, int32_t count)
{
    const size_t channels = peaks.size();
    for (int32_t i = 0; i < count; ++i) {
        for (size_t c = 0; c < channels; ++c) {
            const float  sample = interleaved[static_cast<size_t>(i) * channels + c];
            const double x = sample;
            // Skipped because one NaN or infinity would spoil the sum of squares for good.
            if (!std::isfinite(x)) {
                if (nonFiniteFrame < 0) {
                    nonFiniteFrame = frames + i;
                    nonFiniteChannel = c;
                }
                continue;
            }
            peaks[c] = std::max(peaks[c], std::fabs(x));
            squares[c] += x * x;
            clippedSamples[c] += clips(sample, format);
        }
    }
    // Advanced after the loop, since nonFiniteFrame is counted as frames + i.
    frames += count;
}

double LevelMeter::peakDb(size_t channel) const
{
    return 20.0 * std::log10(peaks[channel]);
}

double LevelMeter::rmsDb(size_t channel) const
{
    // Squares are power, hence 10 and not 20: a steady 0.5 gives 10 x log10(0.25) = -6.02 dB, the
    // same as its peak.
    return frames > 0 ? 10.0 * std::log10(squares[channel] / static_cast<double>(frames)) : -INFINITY;
}

}  // namespace modhost
