// Real-time playback on one of the system's audio outputs, for a host that lets its user listen.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// What the audio output plays. `fill` runs on the system's audio thread, once per period: it must
// return quickly and must not allocate memory, take locks, read files or print.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual void fill(float* interleaved, unsigned long frames) noexcept = 0;
};

// An output a user may name: what the sound system calls it and what it offers.
struct AudioDevice {
    std::string name;
    std::string system;  // the sound system it belongs to ("ALSA", "JACK Audio Connection Kit")
    int         channels = 0;
    double      sampleRate = 0;  // the rate it runs at unless asked for another
    bool        isDefault = false;
};

class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput();  // aborts a stream still running
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // The outputs there are; false with `error` set when the sound system does not start.
    bool devices(std::vector<AudioDevice>& found, std::string& error);

    // Opens the output named `name` (the default output when empty; one that devices() lists) for
    // `channels` interleaved float channels, at `sampleRate` when the output takes that rate and at
    // its own rate otherwise, played from `source`; false with `error` set when there is no such
    // output or it refuses the format.
    bool               open(const std::string& name, int channels, double sampleRate, AudioSource& source,
                            std::string& error);
    const std::string& deviceName() const { return device; }
    double             sampleRate() const { return rate; }

    bool start(std::string& error);
    // Stops once what the source gave has played out.
    void stop();
    // Stops at once.
    void abort();

private:
    struct Stream;
    std::unique_ptr<Stream> stream;
    std::string             device;
    double                  rate = 0;
};

}  // namespace platform
