// Converts interleaved float frames from the patch's sample rate to the audio output's, for an
// output that runs at a rate of its own. A stage after the render: what the render computes stays
// the offline render's, sample for sample. Given the same blocks, it gives the same frames
// wherever it runs.
#pragma once

#include <cstddef>
#include <vector>

struct soxr;

namespace modhost {

class RateConverter {
public:
    // Throws Error when the converter cannot be made (no memory, a rate it does not take).
    RateConverter(double fromRate, double toRate, size_t channels);
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // Takes `frames` frames at the source rate; answers the frames ready at the target rate (as
    // many as the input covers, less the converter's look-ahead). The answer stays valid until
    // the next call.
    const std::vector<float>& convert(const float* interleaved, size_t frames);
    // No more input: the frames still held back, to the end of what was given.
    const std::vector<float>& finish();

private:
    const std::vector<float>& run(const float* interleaved, size_t frames);

    soxr*              converter;
    double             ratio;
    size_t             channelCount;
    std::vector<float> converted;
};

}  // namespace modhost
