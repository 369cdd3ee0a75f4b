// play_record OUT.raw SECONDS: records what a JACK server's two playback ports are fed, as
// interleaved 32-bit floats, from the moment it prints "ready" until SIGTERM (or SECONDS are
// full). Whatever client feeds system:playback_1 and _2 is connected to its inputs as soon as it
// appears, so the recording starts a few periods into a playback at most.
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int channels = 2;

struct Recorder {
    jack_port_t*        inputs[channels] = {};
    std::vector<float>  samples;
    std::atomic<size_t> frames{0};
};

volatile std::sig_atomic_t stopped = 0;

extern "C" void onStop(int)
{
    stopped = 1;
}

int process(jack_nframes_t count, void* argument)
{
    auto&        recorder = *static_cast<Recorder*>(argument);
    const size_t start = recorder.frames.load(std::memory_order_relaxed);
    const size_t room = recorder.samples.size() / channels - start;
    const size_t taken = count < room ? count : room;
    for (int c = 0; c < channels; ++c) {
        const auto* in = static_cast<const float*>(jack_port_get_buffer(recorder.inputs[c], count));
        for (size_t i = 0; i < taken; ++i)
            recorder.samples[(start + i) * channels + static_cast<size_t>(c)] = in[i];
    }
    recorder.frames.store(start + taken, std::memory_order_release);
    return 0;
}

// Connects every port that feeds system:playback_N, other than ours, to our input N.
void follow(jack_client_t* client, Recorder& recorder)
{
    for (int c = 0; c < channels; ++c) {
        jack_port_t* playback = jack_port_by_name(client, ("system:playback_" + std::to_string(c + 1)).c_str());
        if (!playback)
            continue;
        const char** sources = jack_port_get_all_connections(client, playback);
        for (const char** source = sources; source && *source; ++source)
            if (!jack_port_connected_to(recorder.inputs[c], *source))
                jack_connect(client, *source, jack_port_name(recorder.inputs[c]));
        jack_free(sources);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: play_record OUT.raw SECONDS\n");
        return 2;
    }
    jack_status_t  status;
    jack_client_t* client = jack_client_open("play-record", JackNoStartServer, &status);
    if (!client) {
        std::fprintf(stderr, "play_record: no JACK server\n");
        return 1;
    }
    Recorder recorder;
    recorder.samples.resize(static_cast<size_t>(std::atof(argv[2]) * jack_get_sample_rate(client)) * channels);
    for (int c = 0; c < channels; ++c)
        recorder.inputs[c] = jack_port_register(client, ("in_" + std::to_string(c + 1)).c_str(),
                                                JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client, process, &recorder);
    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    if (jack_activate(client) != 0) {
        std::fprintf(stderr, "play_record: the client does not start\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    while (!stopped && recorder.frames.load(std::memory_order_acquire) < recorder.samples.size() / channels) {
        follow(client, recorder);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    jack_deactivate(client);
    jack_client_close(client);

    FILE* out = std::fopen(argv[1], "wb");
    const size_t count = recorder.frames.load() * channels;
    if (!out || std::fwrite(recorder.samples.data(), sizeof(float), count, out) != count || std::fclose(out) != 0) {
        std::fprintf(stderr, "play_record: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
