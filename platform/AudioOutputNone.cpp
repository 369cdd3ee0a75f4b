/*
 * Implements AudioOutput for a build without sound: devices(), open() and start() fail with a
 * message, and stop() and abort() do nothing.
 */
#include "platform/AudioOutput.h"

namespace platform {

namespace {

const char* const noAudio = "this build of modhost plays no audio; render the patch to a file and play that";

}  // namespace

// Defined though empty, because the unique_ptr member needs a complete type where the destructor
// is defined.
struct AudioOutput::Stream {};

AudioOutput::AudioOutput() = default;
AudioOutput::~AudioOutput() = default;

bool AudioOutput::devices(std::vector<AudioDevice>&, std::string& error)
{
    error = noAudio;
    return false;
}

bool AudioOutput::open(const std::string&, int, double, AudioSource&, std::string& error)
{
    error = noAudio;
    return false;
}

bool AudioOutput::start(std::string& error)
{
    error = "no audio output";
    return false;
}

void AudioOutput::stop() {}
void AudioOutput::abort() {}

}  // namespace platform
