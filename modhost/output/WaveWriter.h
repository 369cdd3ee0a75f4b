// Writes interleaved float frames to a WAVE file in one of the sample formats.
#pragma once

#include "modhost/lib/Error.h"
#include "modhost/output/SampleFormat.h"

#include <cstdint>
#include <memory>
#include <string>

namespace modhost {

// A WAVE file states its sizes in 32 bits: its data, with room for either writer's header, may
// take up 4 GiB less 1 KiB. Beyond it a writer refuses to write.
constexpr uint64_t maxWaveDataBytes = 0xFFFFFFFFu - 1024;
constexpr int32_t  maxWaveChannels = 1024;

// The checks both writers make; each throws Error (output).
inline void checkWaveChannels(int32_t channels)
{
    if (channels < 1 || channels > maxWaveChannels)
        throw Error(ErrorKind::output,
                    std::to_string(channels) + " channels; a WAVE file holds 1 to " + std::to_string(maxWaveChannels));
}

inline void checkWaveData(uint64_t dataBytes)
{
    if (dataBytes > maxWaveDataBytes)
        throw Error(ErrorKind::output, "the data would pass the 4 GiB a WAVE file holds");
}

class WaveWriter {
public:
    virtual ~WaveWriter() = default;

    // Each throws Error (output) when the file cannot be written.
    // Creates `path` for 1 to maxWaveChannels channels.
    virtual void open(const std::string& path, int32_t channels, int32_t sampleRate, SampleFormat format) = 0;
    // Also refuses a write that would take a file's data past maxWaveDataBytes; a stream states no sizes.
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
