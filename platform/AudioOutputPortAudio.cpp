#include "platform/AudioOutput.h"

#include <portaudio.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

int playCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                 PaStreamCallbackFlags, void* source)
{
    static_cast<AudioSource*>(source)->fill(static_cast<float*>(output), frames);
    return paContinue;
}

// The sound system's libraries report every device they probe and fail to find on standard
// error, when they start and when they end (a machine without a card, a sound server that is not
// running): noise to a user, who hears of a real failure from the error that open() returns.
template <typename Call>
PaError quietly(const Call& call)
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0)
        dup2(null, STDERR_FILENO);
    const PaError result = call();
    if (saved >= 0 && null >= 0)
        dup2(saved, STDERR_FILENO);
    if (null >= 0)
        close(null);
    if (saved >= 0)
        close(saved);
    return result;
}

}  // namespace

struct AudioOutput::Stream {
    bool      initialized = false;
    PaStream* handle = nullptr;
};

AudioOutput::AudioOutput() : stream(std::make_unique<Stream>()) {}

AudioOutput::~AudioOutput()
{
    abort();
    if (stream->initialized)
        quietly(Pa_Terminate);
}

bool AudioOutput::open(int channels, double sampleRate, AudioSource& source, std::string& error)
{
    const PaError initialized = quietly(Pa_Initialize);
    if (initialized != paNoError) {
        error = std::string("no audio output: ") + Pa_GetErrorText(initialized);
        return false;
    }
    stream->initialized = true;
    const PaDeviceIndex index = Pa_GetDefaultOutputDevice();
    if (index == paNoDevice) {
        error = "no audio output: the system has no default output device";
        return false;
    }
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
    device = info->name;
    PaStreamParameters parameters{};
    parameters.device = index;
    parameters.channelCount = channels;
    parameters.sampleFormat = paFloat32;
    parameters.suggestedLatency = info->defaultHighOutputLatency;
    // No clipping, no dither: the device gets the samples a render writes. The first periods come
    // from the source too, not from silence ahead of it.
    const PaError opened =
        Pa_OpenStream(&stream->handle, nullptr, &parameters, sampleRate, paFramesPerBufferUnspecified,
                      paClipOff | paDitherOff | paPrimeOutputBuffersUsingStreamCallback, playCallback, &source);
    if (opened != paNoError) {
        stream->handle = nullptr;
        error = "the audio output \"" + device + "\" refuses " + std::to_string(channels) + " channels at " +
                std::to_string(static_cast<long>(sampleRate)) + " Hz: " + Pa_GetErrorText(opened);
        return false;
    }
    return true;
}

bool AudioOutput::start(std::string& error)
{
    const PaError started = Pa_StartStream(stream->handle);
    if (started != paNoError) {
        error = std::string("the audio output does not start: ") + Pa_GetErrorText(started);
        return false;
    }
    return true;
}

void AudioOutput::stop()
{
    if (!stream->handle)
        return;
    Pa_StopStream(stream->handle);
    Pa_CloseStream(stream->handle);
    stream->handle = nullptr;
}

void AudioOutput::abort()
{
    if (!stream->handle)
        return;
    Pa_AbortStream(stream->handle);
    Pa_CloseStream(stream->handle);
    stream->handle = nullptr;
}

}  // namespace platform
