// Writes interleaved float frames to a WAVE file in one of the sample formats.
#pragma once

#include "modhost/render/SampleFormat.h"

#include <cstdint>
#include <memory>
#include <string>

namespace modhost {

class WaveWriter {
public:
    virtual ~WaveWriter() = default;

    // Creates `path`; false with `error` set.
    virtual bool open(const std::string& path, int32_t channels, int32_t sampleRate, SampleFormat format,
                      std::string& error) = 0;
    virtual bool write(const float* interleaved, int32_t frames, std::string& error) = 0;
    // Completes the header and closes the file.
    virtual bool close(std::string& error) = 0;
};

// libsndfile where the build has it, else the host's own minimal writer.
std::unique_ptr<WaveWriter> makeWaveWriter();

}  // namespace modhost
