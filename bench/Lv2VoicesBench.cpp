// Sixteen instances of tapedeck.lv2 playing one long file, each at its own pitch, 256-sample
// blocks at 48 kHz, driven through the library's descriptor as a host drives it (the worker run
// between blocks): the time per block for all sixteen, and the memory the file cost them while
// they play and once they are freed. Given the
// bundle's library and, to compare, the same plug-in built with the player reading the disk.
//
//   bench_lv2_voices LIBRARY FILE.wav [--blocks N]
//
// Prints one JSON line.
#include <dlfcn.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* tapedeckUri = "urn:tapedeck-bandstack:tapedeck";
constexpr uint32_t    blockSize = 256;
constexpr double      sampleRate = 48000.0;
constexpr int         instanceCount = 16;
constexpr uint32_t    portOutputL = 0, portOutputR = 1, portControl = 16, portNotify = 17, portCount = 18;
constexpr size_t      atomBytes = 1 << 14;

struct Uris {
    std::map<std::string, LV2_URID> ids;
    static LV2_URID                 map(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<Uris*>(handle)->ids;
        return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
    }
};

// One instance with its ports, and the work it scheduled, run at once as a host's worker would
// between blocks.
struct Voice {
    LV2_Handle            handle = nullptr;
    std::vector<float>    left = std::vector<float>(blockSize), right = std::vector<float>(blockSize);
    std::vector<float>    controls = std::vector<float>(portCount, 0.0f);
    std::vector<uint64_t> control = std::vector<uint64_t>(atomBytes / 8), notify = std::vector<uint64_t>(atomBytes / 8);
    std::vector<std::vector<uint8_t>> work, responses;

    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle h, uint32_t size, const void* data)
    {
        static_cast<Voice*>(h)->work.emplace_back(static_cast<const uint8_t*>(data),
                                                  static_cast<const uint8_t*>(data) + size);
        return LV2_WORKER_SUCCESS;
    }
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle h, uint32_t size, const void* data)
    {
        static_cast<Voice*>(h)->responses.emplace_back(static_cast<const uint8_t*>(data),
                                                       static_cast<const uint8_t*>(data) + size);
        return LV2_WORKER_SUCCESS;
    }
};

// The process's resident memory, which holds a file's image once it is read.
int64_t residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string   line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024;
    return -1;
}

[[noreturn]] void fatal(const std::string& message)
{
    std::fprintf(stderr, "bench_lv2_voices: %s\n", message.c_str());
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv)
{
    // 1. The arguments.
    if (argc < 3)
        fatal("usage: bench_lv2_voices LIBRARY FILE.wav [--blocks N]");
    const std::string library = argv[1];
    const std::string file = std::filesystem::absolute(argv[2]).string();
    const int         blocks = argc >= 5 && std::strcmp(argv[3], "--blocks") == 0 ? std::atoi(argv[4]) : 4000;

    // 2. The plug-in's descriptor, and the features a host offers.
    void* const library_ = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_)
        fatal(dlerror());
    const auto            descriptorOf = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library_, "lv2_descriptor"));
    const LV2_Descriptor* descriptor = nullptr;
    for (uint32_t i = 0; descriptorOf && (descriptor = descriptorOf(i)); ++i)
        if (std::strcmp(descriptor->URI, tapedeckUri) == 0)
            break;
    if (!descriptor)
        fatal("no " + std::string(tapedeckUri) + " in " + library);
    const auto* const worker =
        static_cast<const LV2_Worker_Interface*>(descriptor->extension_data(LV2_WORKER__interface));
    Uris               uris;
    LV2_URID_Map       map{&uris, Uris::map};
    int32_t            maxBlock = blockSize;
    LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, Uris::map(&uris, LV2_BUF_SIZE__maxBlockLength), sizeof maxBlock,
         Uris::map(&uris, LV2_ATOM__Int), &maxBlock},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &map);

    // 3. Sixteen instances, each told the file and a note: the root and the fifteen semitones above.
    const int64_t                    residentBefore = residentBytes();
    std::vector<Voice>               voices(instanceCount);
    std::vector<LV2_Worker_Schedule> schedules(instanceCount);
    const auto                       runWorker = [&](Voice& v) {
        for (const auto& piece : v.work)
            worker->work(v.handle, Voice::respond, &v, static_cast<uint32_t>(piece.size()), piece.data());
        v.work.clear();
        for (const auto& response : v.responses)
            worker->work_response(v.handle, static_cast<uint32_t>(response.size()), response.data());
        v.responses.clear();
    };
    const auto runBlock = [&](Voice& v, const std::function<void()>& events) {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(v.control.data()), atomBytes);
        lv2_atom_forge_sequence_head(&forge, &frame, 0);
        events();
        lv2_atom_forge_pop(&forge, &frame);
        auto* const notify = reinterpret_cast<LV2_Atom_Sequence*>(v.notify.data());
        notify->atom.size = atomBytes - sizeof(LV2_Atom);
        notify->atom.type = 0;
        descriptor->run(v.handle, blockSize);
    };
    for (int k = 0; k < instanceCount; ++k) {
        Voice& v = voices[k];
        schedules[k] = LV2_Worker_Schedule{&v, Voice::schedule};
        const LV2_Feature        mapFeature{LV2_URID__map, &map};
        const LV2_Feature        optionsFeature{LV2_OPTIONS__options, options};
        const LV2_Feature        scheduleFeature{LV2_WORKER__schedule, &schedules[k]};
        const LV2_Feature* const features[] = {&mapFeature, &optionsFeature, &scheduleFeature, nullptr};
        v.handle = descriptor->instantiate(descriptor, sampleRate, "", features);
        if (!v.handle)
            fatal("the plug-in made no instance");
        v.controls[13] = 60.0f;  // root note
        v.controls[9] = 1.0f;    // repeat on
        for (uint32_t port = 0; port < portCount; ++port) {
            void* data = port >= 8 && port < 16 ? &v.controls[port] : nullptr;
            if (port == portOutputL)
                data = v.left.data();
            else if (port == portOutputR)
                data = v.right.data();
            else if (port == portControl)
                data = v.control.data();
            else if (port == portNotify)
                data = v.notify.data();
            descriptor->connect_port(v.handle, port, data);
        }
        descriptor->activate(v.handle);
        runBlock(v, [&] {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_object(&forge, &object, 0, Uris::map(&uris, LV2_PATCH__Set));
            lv2_atom_forge_key(&forge, Uris::map(&uris, LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, Uris::map(&uris, "urn:tapedeck-bandstack:tapedeck#file"));
            lv2_atom_forge_key(&forge, Uris::map(&uris, LV2_PATCH__value));
            lv2_atom_forge_path(&forge, file.c_str(), static_cast<uint32_t>(file.size()));
            lv2_atom_forge_pop(&forge, &object);
        });
        runWorker(v);
        runBlock(v, [&] {
            const uint8_t note[3] = {LV2_MIDI_MSG_NOTE_ON, static_cast<uint8_t>(60 + k), 100};
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_atom(&forge, sizeof note, Uris::map(&uris, LV2_MIDI__MidiEvent));
            lv2_atom_forge_write(&forge, note, sizeof note);
        });
    }
    const int64_t residentPlaying = residentBytes();

    // 4. The measured blocks: each instance once per block, as a host's audio thread runs them.
    const auto start = std::chrono::steady_clock::now();
    double     sum = 0.0;
    for (int b = 0; b < blocks; ++b)
        for (Voice& v : voices) {
            runBlock(v, [] {});
            sum += v.left[blockSize - 1];
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // 5. The instances freed, the last of them freeing the image; then the result.
    for (Voice& v : voices) {
        descriptor->deactivate(v.handle);
        descriptor->cleanup(v.handle);
    }
    const int64_t residentFreed = residentBytes();
    std::printf(
        "{\"workload\": \"lv2-voices\", \"library\": \"%s\", \"instances\": %d, \"blocks\": %d, "
        "\"block_size\": %u, \"file_bytes\": %lld, \"resident_bytes\": %lld, \"resident_after_cleanup\": %lld, "
        "\"us_per_block\": %.3f, \"check\": %g}\n",
        std::filesystem::path(library).filename().c_str(), instanceCount, blocks, blockSize,
        static_cast<long long>(std::filesystem::file_size(file)),
        static_cast<long long>(residentPlaying - residentBefore),
        static_cast<long long>(residentFreed - residentBefore), seconds / blocks * 1e6, sum);
    return 0;
}
