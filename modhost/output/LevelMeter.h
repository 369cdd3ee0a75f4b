// Peak and RMS level of each channel of a render, for its summary line, the samples its output
// format clips, and the first sample that is not a finite number, which no output may hold.
#pragma once

#include "modhost/output/SampleFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace modhost {

class LevelMeter {
public:
    LevelMeter(size_t channels, SampleFormat format);

    void add(const float* interleaved, int32_t frames);

    // In dB of full scale (1.0); -inf for silence. Over the finite samples only.
    double  peakDb(size_t channel) const;
    double  rmsDb(size_t channel) const;
    int64_t clipped(size_t channel) const { return clippedSamples[channel]; }

    // The first frame, counted from the first added, that holds a NaN or an infinity, and its
    // channel; -1 while there is none.
    int64_t firstNonFiniteFrame() const { return nonFiniteFrame; }
    size_t  firstNonFiniteChannel() const { return nonFiniteChannel; }

private:
    SampleFormat         format;
    std::vector<double>  peaks;
    std::vector<double>  squares;
    std::vector<int64_t> clippedSamples;
    int64_t              frames = 0;
    int64_t              nonFiniteFrame = -1;
    size_t               nonFiniteChannel = 0;
};

}  // namespace modhost
