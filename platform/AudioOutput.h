// Real-time playback on the system's default audio output, for a host that lets its user listen.
#pragma once

#include <memory>
#include <string>

namespace platform {

// What the audio output plays. `fill` runs on the system's audio thread, once per period: it must
// return quickly and must not allocate memory, take locks, read files or print.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual void fill(float* interleaved, unsigned long frames) noexcept = 0;
};

class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput();  // aborts a stream still running
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the default output for `channels` interleaved float channels at `sampleRate`, played
    // from `source`; false with `error` set when there is no output or it refuses the format.
    bool               open(int channels, double sampleRate, AudioSource& source, std::string& error);
    const std::string& deviceName() const { return device; }

    bool start(std::string& error);
    // Stops once what the source gave has played out.
    void stop();
    // Stops at once.
    void abort();

private:
    struct Stream;
    std::unique_ptr<Stream> stream;
    std::string             device;
};

}  // namespace platform
