// tapedeck.lv2 playing sixteen held notes in sixteen voices, beside sixteen player instances
// driven directly through the library's exports at the same pitches, over 256-sample blocks at
// 48 kHz of a 44.1 kHz stereo file, on repeat. The plug-in is loaded and driven as an LV2 host
// does: its library opened, its descriptor's entries called, the notes sent as MIDI events on its
// control port. Ends with the ratio of the two times (the adapter's cost over the players').
#include "bench/NoiseWave.h"
#include "bench/RatioReporter.h"
#include "bench/TapedeckLibrary.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>
#include <sndfile.h>

#include "lv2/tapedeck/TapedeckPlugin.h"
#include "modhost/lib/Error.h"
#include "modhost/lib/Instance.h"
#include "tapedeck/FilePlayerModule.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double  rate = 48000.0;
constexpr int32_t block = 256;
// At 256 frames a block, 375 blocks are 96000 frames, which is 2 s at 48 kHz. Both benchmarks loop
// over this same count, so their times per iteration can be divided directly.
constexpr int32_t blocksPerPass = 375;  // two seconds
constexpr int32_t voices = 16;
constexpr int32_t root = 60;

using Port = lv2::TapedeckPlugin::Port;

std::string filePath()
{
    return std::string(BENCH_FILE_DIR) + "/bench-sampler-voices.wav";
}

// The note of each voice: a chord spread over two octaves either side of the root.
int32_t noteOf(int32_t voice)
{
    // Steps of three semitones give sixteen different notes: voice 0 plays 36, voice 8 plays the
    // root 60 and voice 15 plays 81. Both benchmarks take their pitches from here, so they play
    // the same chord.
    return root - 24 + 3 * voice;
}

// The smallest host the plug-in runs in: URIDs, its ports, MIDI and the file on its control port.
class PluginHost {
public:
    // Any step that fails returns early and leaves instance null, which ready() reports. The
    // destructor copes with each of these partial states.
    PluginHost()
    {
        const std::string library = std::string(LV2_BUNDLE_DIR) + "/tapedeck.lv2/tapedeck.so";
        handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        const auto entry =
            handle ? reinterpret_cast<LV2_Descriptor_Function>(dlsym(handle, "lv2_descriptor")) : nullptr;
        descriptor = entry ? entry(0) : nullptr;
        if (!descriptor)
            return;
        const LV2_Feature        mapFeature{LV2_URID__map, &map};
        const LV2_Feature* const features[] = {&mapFeature, nullptr};
        instance = descriptor->instantiate(descriptor, rate, BENCH_FILE_DIR, features);
        if (!instance)
            return;
        // The forge looks up the URIDs of the atom types through the map here, so this has to come
        // before run() writes its first event.
        lv2_atom_forge_init(&forge, &map);
        // Points every port in the range at a float first. The audio and atom ports are connected
        // again below to their real buffers, so those calls must stay after this loop.
        for (uint32_t port = 0; port < lv2::TapedeckPlugin::keyboardPortCount; ++port)
            descriptor->connect_port(instance, port, &controls[port]);
        // The port already points at this array, so a value stored after connect_port is still
        // seen by the next run. Ports not set here keep the array's initial zero.
        controls[Port::portVoices] = static_cast<float>(voices);
        controls[Port::portRetrigger] = 1.0f;
        controls[Port::portRepeat] = 1.0f;
        controls[Port::portEndAdj] = 1.0f;
        controls[Port::portRootNote] = static_cast<float>(root);
        controls[Port::portAttack] = 2.0f;
        controls[Port::portRelease] = 5.0f;
        controls[Port::portVelocity] = 100.0f;
        controls[Port::portBendRange] = 2.0f;
        descriptor->connect_port(instance, Port::portOutputL, left.data());
        descriptor->connect_port(instance, Port::portOutputR, right.data());
        descriptor->connect_port(instance, Port::portControl, control.data());
        descriptor->connect_port(instance, Port::portNotify, notify.data());
        descriptor->activate(instance);
    }
    ~PluginHost()
    {
        // The order matters: descriptor and the functions it names live in the loaded library, so
        // the instance is shut down before dlclose unmaps it.
        if (instance) {
            descriptor->deactivate(instance);
            descriptor->cleanup(instance);
        }
        if (handle)
            dlclose(handle);
    }
    // The map holds this object's address and the plug-in holds the addresses of its buffers. A
    // copy would still refer to the first object, and both would free the same instance.
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    bool ready() const { return instance != nullptr; }

    // One block, with the file set (no worker: it loads in the block) or notes on, or nothing.
    void run(bool setFile, bool notesOn)
    {
        // Starts the sequence again from the front of the buffer, so a block with neither flag set
        // sends an empty sequence instead of repeating the last block's events.
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(control.data()), control.size() * 8);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        if (setFile) {
            lv2_atom_forge_frame_time(&forge, 0);
            LV2_Atom_Forge_Frame object;
            // The handle passed to the map must be this object, since mapUri casts it back to
            // reach urids. The plug-in was given the same map, so both sides agree on the numbers.
            lv2_atom_forge_object(&forge, &object, 0, map.map(this, LV2_PATCH__Set));
            lv2_atom_forge_key(&forge, map.map(this, LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, map.map(this, lv2::fileParameterUri));
            lv2_atom_forge_key(&forge, map.map(this, LV2_PATCH__value));
            // The length leaves out the terminating null, which the forge adds itself.
            lv2_atom_forge_path(&forge, filePath().c_str(), static_cast<uint32_t>(filePath().size()));
            lv2_atom_forge_pop(&forge, &object);
        }
        // The notes all start at frame 0 and no note-off is ever sent, so they stay held for the
        // blocks that follow.
        for (int32_t v = 0; notesOn && v < voices; ++v) {
            const uint8_t message[3] = {LV2_MIDI_MSG_NOTE_ON, static_cast<uint8_t>(noteOf(v)), 127};
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_atom(&forge, sizeof message, map.map(this, LV2_MIDI__MidiEvent));
            // The write pads the three bytes to eight. An event thus takes 8 bytes of time, 8 of
            // header and 8 of body, and sixteen of them with the 16-byte sequence head need 400 of
            // the buffer's 8192 bytes.
            lv2_atom_forge_write(&forge, message, sizeof message);
        }
        lv2_atom_forge_pop(&forge, &sequence);
        auto* const out = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
        // By LV2 convention an output atom port carries its capacity in the size field on entry,
        // and the plug-in overwrites it with what it wrote. It is therefore set again before every
        // run: 8192 less the 8-byte header, or 8184.
        out->atom.size = static_cast<uint32_t>(notify.size() * 8 - sizeof(LV2_Atom));
        out->atom.type = 0;
        descriptor->run(instance, block);
    }

    const float* output() const { return left.data(); }

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle self, const char* uri)
    {
        auto& urids = static_cast<PluginHost*>(self)->urids;
        // emplace inserts nothing when the URI is already known, so a repeated lookup returns the
        // first number. Numbering starts at 1 because LV2 reserves 0 as no URID.
        return urids.emplace(uri, static_cast<LV2_URID>(urids.size() + 1)).first->second;
    }

    void*                                                     handle = nullptr;
    const LV2_Descriptor*                                     descriptor = nullptr;
    LV2_Handle                                                instance = nullptr;
    std::map<std::string, LV2_URID>                           urids;
    LV2_URID_Map                                              map{this, mapUri};
    LV2_Atom_Forge                                            forge;
    std::array<float, lv2::TapedeckPlugin::keyboardPortCount> controls{};
    std::vector<float>    left = std::vector<float>(block), right = std::vector<float>(block);
    std::vector<uint64_t> control = std::vector<uint64_t>(1024), notify = std::vector<uint64_t>(1024);
};

void samplerVoices(benchmark::State& state)
{
    PluginHost host;
    if (!host.ready()) {
        state.SkipWithError("tapedeck.lv2 made no instance");
        return;
    }
    // The file and then the notes go in before the timed loop, in separate blocks, so neither
    // loading nor note starts are measured.
    host.run(true, false);
    host.run(false, true);
    for (auto _ : state) {
        for (int32_t b = 0; b < blocksPerPass; ++b)
            host.run(false, false);
        benchmark::DoNotOptimize(host.output()[block - 1]);
    }
    state.SetItemsProcessed(state.iterations() * blocksPerPass * block);
}

// The same notes as sixteen players, each with its Gate held open at its Pitch, their outputs
// summed as the plug-in sums its voices.
void moduleInstances(benchmark::State& state)
{
    using Pin = tapedeck::FilePlayerModule::Pin;
    const modhost::ModuleLibrary* library = benchpins::tapedeckLibrary(state);
    if (!library)
        return;
    modhost::InstanceOptions options;
    options.blockSize = block;
    options.sampleRate = rate;
    std::vector<std::unique_ptr<modhost::Instance>> players;
    try {
        for (int32_t v = 0; v < voices; ++v)
            players.push_back(modhost::Instance::create(*library, options));
    } catch (const modhost::Error& e) {
        state.SkipWithError(e.what());
        return;
    }
    for (int32_t v = 0; v < voices; ++v) {
        modhost::Instance& player = *players[static_cast<size_t>(v)];
        player.open();
        player.setText(Pin::pinWaveFile, filePath());
        player.announce(Pin::pinGate, 2);
        player.announce(Pin::pinPitch, 2);
        // One volt is an octave, 5 V is the recorded pitch and the pin takes tenths of the
        // voltage. Note 60 gives 0.5, note 36 gives (5 - 2) / 10 = 0.3 and note 81 gives 0.675.
        const float pitch = static_cast<float>((5.0 + (noteOf(v) - root) / 12.0) / 10.0);
        for (int32_t i = 0; i < block; ++i) {
            player.buffer(Pin::pinGate)[i] = 1.0f;
            player.buffer(Pin::pinEndAdj)[i] = 1.0f;
            player.buffer(Pin::pinPitch)[i] = pitch;
        }
    }
    std::vector<float> sum(block);
    for (auto _ : state) {
        for (int32_t b = 0; b < blocksPerPass; ++b) {
            for (int32_t v = 0; v < voices; ++v) {
                modhost::Instance& player = *players[static_cast<size_t>(v)];
                player.process(0, block);
                const float* const out = player.buffer(Pin::pinOutputL);
                // The first player overwrites the sum and the others add to it, so the previous
                // block's values are dropped without a separate clearing pass.
                for (int32_t i = 0; i < block; ++i)
                    sum[static_cast<size_t>(i)] = v == 0 ? out[i] : sum[static_cast<size_t>(i)] + out[i];
            }
        }
        benchmark::DoNotOptimize(sum[block - 1]);
    }
    state.SetItemsProcessed(state.iterations() * blocksPerPass * block);
}

// The ratio needs the repetitions: RatioReporter stores only the median aggregate, which the
// library computes across repeated runs.
BENCHMARK(samplerVoices)->Unit(benchmark::kMillisecond)->Repetitions(7)->DisplayAggregatesOnly(true);
BENCHMARK(moduleInstances)->Unit(benchmark::kMillisecond)->Repetitions(7)->DisplayAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    // One second at 44.1 kHz, written before the benchmarks run because both open it. It is
    // shorter than a two-second pass, so at the root pitch a voice reaches the end within one
    // pass.
    if (!benchpins::writeNoiseWave(filePath(), 44100, 44100)) {
        std::fprintf(stderr, "cannot write the benchmark file in %s\n", BENCH_FILE_DIR);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The keys end in a slash because the reporter joins function name, slash and arguments, and
    // these benchmarks have no arguments. If a filter or an error leaves one without a median, no
    // ratio is printed.
    if (reporter.times.count("samplerVoices/") && reporter.times.count("moduleInstances/"))
        std::printf("16 voices: tapedeck.lv2 / 16 player instances time ratio %.2f (goal: at most 1.2)\n",
                    reporter.times["samplerVoices/"] / reporter.times["moduleInstances/"]);
    benchmark::Shutdown();
    std::remove(filePath().c_str());
    return 0;
}
