// Writes interleaved float frames to a WAVE file in one of the sample formats.
#pragma once

#include "modhost/lib/Error.h"
#include "modhost/render/SampleFormat.h"

#include <cstdint>
#include <memory>
#include <string>

namespace modhost {

class WaveWriter {
public:
    virtual ~WaveWriter() = default;

    // Each throws Error (output) when the file cannot be written.
    // Creates `path`.
    virtual void open(const std::string& path, int32_t channels, int32_t sampleRate, SampleFormat format) = 0;
    virtual void write(const float* interleaved, int32_t frames) = 0;
    // Completes the header and closes the file.
    virtual void close() = 0;
};

// libsndfile where the build has it, else the host's own minimal writer.
std::unique_ptr<WaveWriter> makeWaveWriter();

// The host's own writer onto standard output, whatever path open() is given, for a pipe: nothing
// sent can be rewritten, so the header's sizes say "unknown" (0xFFFFFFFF) as streaming readers
// expect, and the samples follow it block by block.
std::unique_ptr<WaveWriter> makeWaveStreamWriter();

}  // namespace modhost
