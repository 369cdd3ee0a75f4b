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
// error, when they start, open a stream and end (a machine without a card, a sound server that is
// not running): noise to a user, who hears of a real failure from the error that open() returns.
// Each call into them goes through here, from the one thread that prints.
template <typename Call>
auto quietly(const Call& call)
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0)
        dup2(null, STDERR_FILENO);
    const auto result = call();
    if (saved >= 0 && null >= 0)
        dup2(saved, STDERR_FILENO);
    if (null >= 0)
        close(null);
    if (saved >= 0)
        close(saved);
    return result;
}

PaStreamParameters streamParameters(PaDeviceIndex index, int channels)
{
    PaStreamParameters parameters{};
    parameters.device = index;
    parameters.channelCount = channels;
    parameters.sampleFormat = paFloat32;
    parameters.suggestedLatency = Pa_GetDeviceInfo(index)->defaultHighOutputLatency;
    return parameters;
}

std::string rateText(double rate)
{
    return std::to_string(static_cast<long>(rate)) + " Hz";
}

}  // namespace

struct AudioOutput::Stream {
    bool      initialized = false;
    PaStream* handle = nullptr;

    bool initialize(std::string& error)
    {
        if (initialized)
            return true;
        const PaError started = quietly(Pa_Initialize);
        if (started != paNoError) {
            error = std::string("no audio output: ") + Pa_GetErrorText(started);
            return false;
        }
        initialized = true;
        return true;
    }
};

AudioOutput::AudioOutput() : stream(std::make_unique<Stream>()) {}

AudioOutput::~AudioOutput()
{
    abort();
    if (stream->initialized)
        quietly(Pa_Terminate);
}

bool AudioOutput::devices(std::vector<AudioDevice>& found, std::string& error)
{
    if (!stream->initialize(error))
        return false;
    found.clear();
    const PaDeviceIndex defaultIndex = Pa_GetDefaultOutputDevice();
    for (PaDeviceIndex index = 0; index < Pa_GetDeviceCount(); ++index) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
        if (info->maxOutputChannels <= 0)
            continue;
        found.push_back({info->name, Pa_GetHostApiInfo(info->hostApi)->name, info->maxOutputChannels,
                         info->defaultSampleRate, index == defaultIndex});
    }
    return true;
}

bool AudioOutput::open(const std::string& name, int channels, double sampleRate, AudioSource& source,
                       std::string& error)
{
    if (!stream->initialize(error))
        return false;
    PaDeviceIndex index = name.empty() ? Pa_GetDefaultOutputDevice() : paNoDevice;
    for (PaDeviceIndex each = 0; index == paNoDevice && !name.empty() && each < Pa_GetDeviceCount(); ++each) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(each);
        if (info->maxOutputChannels > 0 && name == info->name)
            index = each;
    }
    if (index == paNoDevice) {
        error = name.empty() ? "no audio output: the system has no default output device"
                             : "no audio output is named \"" + name + "\"";
        return false;
    }
    const PaDeviceInfo*      info = Pa_GetDeviceInfo(index);
    const PaStreamParameters parameters = streamParameters(index, channels);
    device = info->name;
    // Many outputs run at one rate only (a sound server, most USB devices): the patch then plays at
    // the output's own, converted on the way.
    const bool takesRate =
        quietly([&] { return Pa_IsFormatSupported(nullptr, &parameters, sampleRate); }) == paFormatIsSupported;
    rate = takesRate ? sampleRate : info->defaultSampleRate;
    // No clipping, no dither: the device gets the samples a render writes. The first periods come
    // from the source too, not from silence ahead of it.
    const PaError opened = quietly([&] {
        return Pa_OpenStream(&stream->handle, nullptr, &parameters, rate, paFramesPerBufferUnspecified,
                             paClipOff | paDitherOff | paPrimeOutputBuffersUsingStreamCallback, playCallback,
                             &source);
    });
    if (opened != paNoError) {
        stream->handle = nullptr;
        error = "the audio output \"" + device + "\" refuses " + std::to_string(channels) + " channels at " +
                rateText(sampleRate) + (takesRate ? "" : " and at its own " + rateText(rate)) + ": " +
                Pa_GetErrorText(opened);
        return false;
    }
    return true;
}

bool AudioOutput::start(std::string& error)
{
    const PaError started = quietly([&] { return Pa_StartStream(stream->handle); });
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
    quietly([&] {
        Pa_StopStream(stream->handle);
        return Pa_CloseStream(stream->handle);
    });
    stream->handle = nullptr;
}

void AudioOutput::abort()
{
    if (!stream->handle)
        return;
    quietly([&] {
        Pa_AbortStream(stream->handle);
        return Pa_CloseStream(stream->handle);
    });
    stream->handle = nullptr;
}

}  // namespace platform
