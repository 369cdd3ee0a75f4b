// Peak and RMS level of each channel of a render, for its summary line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace modhost {

class LevelMeter {
public:
    explicit LevelMeter(size_t channels);

    void add(const float* interleaved, int32_t frames);

    // In dB of full scale (1.0); -inf for silence.
    double peakDb(size_t channel) const;
    double rmsDb(size_t channel) const;

private:
    std::vector<double> peaks;
    std::vector<double> squares;
    int64_t             frames = 0;
};

}  // namespace modhost
