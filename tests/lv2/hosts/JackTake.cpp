// jack_take: a JACK client that plays a score of MIDI events into a plug-in host's MIDI input,
// holds constant signals on its CV inputs, plays WAVE files into its audio inputs, and records its
// audio outputs to a float WAVE file, all counted from one and the same cycle.
//
//   jack_take --name NAME --out TAKE.wav --frames N [--score FILE --midi-to PORT]
//             [--hold PORT=VALUE]... [--play PORT=FILE.wav]... --record PORT...
//
//   --score FILE     one event a line: FRAME BYTE BYTE [BYTE], the bytes in hex ("4800 90 3c 64"
//                    is note 60 on at velocity 100, 4800 frames in), in any order; '#' starts a
//                    comment
//   --midi-to PORT   the MIDI input the score goes to (jalv's "NAME:control")
//   --hold PORT=V    a port of this client that sends V on every frame, connected to PORT
//   --play PORT=WAV  a port of this client that plays the first channel of WAV from frame 0, then
//                    silence, connected to PORT
//   --record PORT    an output of the host recorded as one channel of TAKE.wav, in order
//
// The server is the one JACK_DEFAULT_SERVER names. Every connection is made before the first
// frame counts, so frame 0 of the score and of the take fall in the same cycle.
//
// Exit codes: 0 the take is written, 1 usage, 2 no server, 3 a port or connection failed,
// 4 the server went away during the take, 5 the take could not be written, 6 the server reported
// an xrun during the take (a cycle some client missed: the take is no measurement, take it again).
#include <jack/jack.h>
#include <jack/midiport.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct MidiEvent {
    uint64_t             frame;
    std::vector<uint8_t> bytes;
};

struct Held {
    std::string  target;
    float        value;
    jack_port_t* port = nullptr;
};

struct Played {
    std::string        target;
    std::vector<float> samples;
    jack_port_t*       port = nullptr;
};

struct App {
    std::string              name;
    std::string              outFile;
    uint64_t                 frames = 0;
    std::string              midiTarget;
    std::vector<MidiEvent>   score;
    std::vector<Held>        held;
    std::vector<Played>      played;
    std::vector<std::string> recorded;

    jack_client_t*            client = nullptr;
    jack_port_t*              midiOut = nullptr;
    std::vector<jack_port_t*> inputs;
    std::vector<float>        take;  // interleaved, one channel per recorded port

    // Written by the main thread once every connection stands, read by the process callback.
    std::atomic<bool> armed{false};
    // Written by the process callback alone.
    std::atomic<bool> done{false};
    std::atomic<bool> serverGone{false};
    std::atomic<int>  xruns{0};
    uint64_t          position = 0;
    size_t            nextEvent = 0;
};

int fatal(App& app, int status, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::fputs("jack_take: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    if (app.client)
        jack_client_close(app.client);
    return status;
}

bool readScore(const std::string& path, std::vector<MidiEvent>& score)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        MidiEvent          event;
        if (!(fields >> event.frame))
            continue;
        unsigned byte = 0;
        while (fields >> std::hex >> byte)
            event.bytes.push_back(static_cast<uint8_t>(byte));
        if (event.bytes.empty() || event.bytes.size() > 3)
            return false;
        score.push_back(event);
    }
    // A score may list each note's on and off together: played in time order, same-frame events
    // as listed.
    std::stable_sort(score.begin(), score.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.frame < b.frame; });
    return true;
}

// The first channel of a sound file, or nothing when it cannot be read.
std::vector<float> readFirstChannel(const std::string& path)
{
    SF_INFO  info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<float> frames(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    std::vector<float> first(static_cast<size_t>(info.frames));
    for (size_t n = 0; n < first.size(); ++n)
        first[n] = frames[n * info.channels];
    return first;
}

// The real-time part: events of this cycle into the MIDI buffer, held values out, inputs into the
// take. Nothing counts until the main thread has armed the take.
int process(jack_nframes_t count, void* arg)
{
    App&        app = *static_cast<App*>(arg);
    void* const midi = app.midiOut ? jack_port_get_buffer(app.midiOut, count) : nullptr;
    if (midi)
        jack_midi_clear_buffer(midi);
    for (Held& h : app.held) {
        float* const out = static_cast<float*>(jack_port_get_buffer(h.port, count));
        for (jack_nframes_t n = 0; n < count; ++n)
            out[n] = h.value;
    }
    const bool     running = app.armed.load(std::memory_order_acquire) && !app.done.load(std::memory_order_relaxed);
    const uint64_t start = app.position;
    const uint64_t end = start + count;
    for (Played& p : app.played) {
        float* const out = static_cast<float*>(jack_port_get_buffer(p.port, count));
        for (jack_nframes_t n = 0; n < count; ++n)
            out[n] = running && start + n < p.samples.size() ? p.samples[start + n] : 0.0f;
    }
    if (!running)
        return 0;

    while (midi && app.nextEvent < app.score.size() && app.score[app.nextEvent].frame < end) {
        const MidiEvent& event = app.score[app.nextEvent++];
        const uint64_t   at = event.frame < start ? 0 : event.frame - start;
        jack_midi_event_write(midi, static_cast<jack_nframes_t>(at), event.bytes.data(), event.bytes.size());
    }
    const size_t channels = app.inputs.size();
    for (size_t c = 0; c < channels; ++c) {
        const float* const in = static_cast<const float*>(jack_port_get_buffer(app.inputs[c], count));
        for (jack_nframes_t n = 0; n < count && start + n < app.frames; ++n)
            app.take[(start + n) * channels + c] = in[n];
    }
    app.position = end;
    if (end >= app.frames)
        app.done.store(true, std::memory_order_release);
    return 0;
}

void shutdown(void* arg)
{
    static_cast<App*>(arg)->serverGone.store(true);
}

int xrun(void* arg)
{
    App& app = *static_cast<App*>(arg);
    if (app.armed.load() && !app.done.load())
        app.xruns.fetch_add(1);
    return 0;
}

const char* const usage =
    "usage: jack_take --name NAME --out TAKE.wav --frames N [--score FILE --midi-to PORT]\n"
    "                 [--hold PORT=VALUE]... [--play PORT=FILE.wav]... --record PORT...\n"
    "example: jack_take --name keys --out take.wav --frames 96000 --score chord.txt\n"
    "                   --midi-to td:control --hold td:end_adj=1 --record td:out_l --record td:out_r\n";

}  // namespace

int main(int argc, char** argv)
{
    App app;

    // 1. The arguments.
    std::string scoreFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--name")
            app.name = value;
        else if (option == "--out")
            app.outFile = value;
        else if (option == "--frames")
            app.frames = std::strtoull(value.c_str(), nullptr, 10);
        else if (option == "--score")
            scoreFile = value;
        else if (option == "--midi-to")
            app.midiTarget = value;
        else if (option == "--record")
            app.recorded.push_back(value);
        else if (option == "--hold" && value.find('=') != std::string::npos)
            app.held.push_back(
                {value.substr(0, value.rfind('=')), std::strtof(value.c_str() + value.rfind('=') + 1, nullptr)});
        else if (option == "--play" && value.find('=') != std::string::npos)
            app.played.push_back(
                {value.substr(0, value.find('=')), readFirstChannel(value.substr(value.find('=') + 1))});
        else
            return fatal(app, 1, "unknown option %s\n%s", option.c_str(), usage);
    }
    if (argc % 2 == 0 || app.name.empty() || app.outFile.empty() || app.frames == 0 || app.recorded.empty() ||
        scoreFile.empty() != app.midiTarget.empty())
        return fatal(app, 1, "missing arguments\n%s", usage);
    if (!scoreFile.empty() && !readScore(scoreFile, app.score))
        return fatal(app, 1, "cannot read the score %s", scoreFile.c_str());
    for (const Played& p : app.played)
        if (p.samples.empty())
            return fatal(app, 1, "cannot read a sound to play into %s", p.target.c_str());
    app.take.assign(app.frames * app.recorded.size(), 0.0f);

    // 2. The client and its ports.
    jack_status_t status;
    app.client = jack_client_open(app.name.c_str(), JackNoStartServer, &status);
    if (!app.client)
        return fatal(app, 2, "no JACK server (status 0x%x)", static_cast<unsigned>(status));
    if (!app.midiTarget.empty())
        app.midiOut = jack_port_register(app.client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    for (size_t i = 0; i < app.held.size(); ++i)
        app.held[i].port = jack_port_register(app.client, ("hold_" + std::to_string(i)).c_str(),
                                              JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    for (size_t i = 0; i < app.played.size(); ++i)
        app.played[i].port = jack_port_register(app.client, ("play_" + std::to_string(i)).c_str(),
                                                JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    for (size_t i = 0; i < app.recorded.size(); ++i)
        app.inputs.push_back(jack_port_register(app.client, ("in_" + std::to_string(i)).c_str(),
                                                JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    if ((!app.midiTarget.empty() && !app.midiOut))
        return fatal(app, 3, "cannot register the MIDI port");
    for (const Held& h : app.held)
        if (!h.port)
            return fatal(app, 3, "cannot register a port for %s", h.target.c_str());
    for (const Played& p : app.played)
        if (!p.port)
            return fatal(app, 3, "cannot register a port for %s", p.target.c_str());
    for (jack_port_t* port : app.inputs)
        if (!port)
            return fatal(app, 3, "cannot register an input port");
    jack_set_process_callback(app.client, process, &app);
    jack_on_shutdown(app.client, shutdown, &app);
    jack_set_xrun_callback(app.client, xrun, &app);
    if (jack_activate(app.client))
        return fatal(app, 3, "cannot activate the client");

    // 3. Every connection, then the take starts.
    if (app.midiOut && jack_connect(app.client, jack_port_name(app.midiOut), app.midiTarget.c_str()))
        return fatal(app, 3, "cannot connect to %s", app.midiTarget.c_str());
    for (const Held& h : app.held)
        if (jack_connect(app.client, jack_port_name(h.port), h.target.c_str()))
            return fatal(app, 3, "cannot connect to %s", h.target.c_str());
    for (const Played& p : app.played)
        if (jack_connect(app.client, jack_port_name(p.port), p.target.c_str()))
            return fatal(app, 3, "cannot connect to %s", p.target.c_str());
    for (size_t i = 0; i < app.recorded.size(); ++i)
        if (jack_connect(app.client, app.recorded[i].c_str(), jack_port_name(app.inputs[i])))
            return fatal(app, 3, "cannot connect from %s", app.recorded[i].c_str());
    app.armed.store(true, std::memory_order_release);

    // 4. The take runs in the process callback; the main thread waits for its end.
    while (!app.done.load(std::memory_order_acquire)) {
        if (app.serverGone.load())
            return fatal(app, 4, "the JACK server went away");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double rate = jack_get_sample_rate(app.client);
    jack_deactivate(app.client);

    // 5. The take, as 32-bit float WAVE.
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = static_cast<int>(app.recorded.size());
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* const file = sf_open(app.outFile.c_str(), SFM_WRITE, &info);
    if (!file)
        return fatal(app, 5, "cannot write %s: %s", app.outFile.c_str(), sf_strerror(nullptr));
    const sf_count_t written = sf_writef_float(file, app.take.data(), static_cast<sf_count_t>(app.frames));
    sf_close(file);
    if (written != static_cast<sf_count_t>(app.frames))
        return fatal(app, 5, "short write to %s", app.outFile.c_str());
    if (app.xruns.load())
        return fatal(app, 6, "%d xruns during the take", app.xruns.load());
    jack_client_close(app.client);
    return 0;
}
