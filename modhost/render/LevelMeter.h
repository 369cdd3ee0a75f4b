// Peak and RMS level of each channel of a render, for its summary line, and the samples its
// output format clips.
#pragma once

#include "modhost/render/SampleFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace modhost {

class LevelMeter {
public:
    LevelMeter(size_t channels, SampleFormat format);

    void add(const float* interleaved, int32_t frames);

    // In dB of full scale (1.0); -inf for silence.
    double peakDb(size_t channel) const;
    double rmsDb(size_t channel) const;
    int64_t clipped(size_t channel) const { return clippedSamples[channel]; }

private:
    SampleFormat         format;
    std::vector<double>  peaks;
    std::vector<double>  squares;
    std::vector<int64_t> clippedSamples;
    int64_t             frames = 0;
};

}  // namespace modhost
