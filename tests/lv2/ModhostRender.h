// modhost render of a patch the test writes: the program run as a user runs it, its WAVE file
// read back with libsndfile.
#pragma once

#include <string>
#include <vector>

namespace lv2test {

struct Rendered {
    std::vector<float> samples;  // interleaved
    size_t             channels = 0;

    size_t frames() const { return channels ? samples.size() / channels : 0; }
    float  at(size_t frame, size_t channel) const { return samples[frame * channels + channel]; }
};

// Writes `patch` as NAME.toml in the working folder, renders it to NAME.wav; fails the test when
// modhost fails.
Rendered renderWithModhost(const std::string& name, const std::string& patch);

// A value in volts as the patch writes it, so that modhost's volts / 10 gives back `pin` exactly.
std::string voltsOf(float pin);

}  // namespace lv2test
