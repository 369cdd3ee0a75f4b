/*
 * Implements the audio output for a build without playback: open() and start() fail with a
 * message, so stop() and abort() have nothing to end.
 */
#include "platform/AudioOutput.h"

namespace platform {

struct AudioOutput::Stream {};

AudioOutput::AudioOutput() = default;
AudioOutput::~AudioOutput() = default;

bool AudioOutput::open(int, double, AudioSource&, std::string& error)
{
    error = "this build of modhost plays no audio; render the patch to a file and play that";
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
