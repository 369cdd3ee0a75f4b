// Drives both LV2 plug-ins through their lv2_descriptor entries as a small in-process host does,
// with a program decoded from the fuzzer's bytes: control values, MIDI, patch:Set and patch:Get
// messages and atoms of any type on the control port, blocks of any length up to the largest,
// activation, state saved and restored with values of any type, directly or through the worker,
// and the inline display's picture of any size.
// The worker runs at once after each block, as a host runs it between blocks. The ports are found in
// the built bundles by kind, so that ports added later are driven too. After every call the guard
// regions around every port buffer must hold, audio and control outputs must be finite while
// every input is, and the notify port must hold a well-formed sequence.
#include "FuzzInput.h"
#include "ScratchFile.h"
#include "SeedWaveFiles.h"
#include "lv2/common/InlineDisplayAbi.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <string>
#include <vector>

namespace {

using fuzz::FuzzInput;

// Plug-ins whose URI starts with this are driven; others that lilv finds are passed over.
constexpr const char* projectUriPrefix = "urn:tapedeck-bandstack:";
constexpr const char* fileParameterUri = "urn:tapedeck-bandstack:tapedeck#file";
// The length of the audio buffers, the block length told to the plug-in and the upper bound of a
// run. The three must agree, or a permitted run would overrun its buffers.
constexpr uint32_t    maxBlock = 1024;
// Capacity of an atom port's buffer, the atom's own 8-byte header included.
constexpr size_t      atomBytes = 1 << 14;
// A multiple of the allocator's alignment, so that the port data behind the front guard stays
// aligned for floats and atoms.
constexpr size_t      guardBytes = 64;
constexpr uint8_t     guardByte = 0xA5;

// Aborting makes libFuzzer report the current input as a crash and keep it.
[[noreturn]] void finding(const std::string& what)
{
    std::fprintf(stderr, "lv2 fault: %s\n", what.c_str());
    std::abort();
}

// One port's buffer between two guard regions.
class GuardedBuffer {
public:
    // The whole storage is filled with the guard pattern first, then the part between the guards
    // is zeroed. `storage` must stay declared before `size`'s use here, since data() points into
    // it.
    explicit GuardedBuffer(size_t bytes) : storage(bytes + 2 * guardBytes, guardByte), size(bytes)
    {
        std::memset(data(), 0, size);
    }
    uint8_t* data() { return storage.data() + guardBytes; }
    float*   floats() { return reinterpret_cast<float*>(data()); }
    bool     intact() const
    {
        // One index walks both regions: i = 0 looks at the first byte of the front guard and at
        // the byte right after the data.
        for (size_t i = 0; i < guardBytes; ++i)
            if (storage[i] != guardByte || storage[guardBytes + size + i] != guardByte)
                return false;
        return true;
    }

private:
    std::vector<uint8_t> storage;
    size_t               size;
};

// Decides a port's buffer size, which calls write to it and how it is checked after a run.
enum class PortKind { audioIn, audioOut, controlIn, controlOut, atomIn, atomOut };

// The ranges are 0 where the plug-in's description gives none.
struct Port {
    uint32_t index;
    PortKind kind;
    float    minimum, maximum, initial;
};

// What is learnt once per process about a plug-in. `ports` is in port index order, which the
// instance's buffers follow.
struct PluginInfo {
    const LV2_Descriptor* descriptor;  // the library's own, found through its lv2_descriptor
    std::string           bundlePath;
    std::vector<Port>     ports;
};

// The host's table of URIDs. Numbers start at 1 because LV2 reserves 0 for no URID; number n
// belongs to `uris[n - 1]`.
class Urids {
public:
    LV2_URID map(const char* uri)
    {
        const auto found = ids.find(uri);
        if (found != ids.end())
            return found->second;
        // The URI is appended first, so that the new size is its number: the first one mapped
        // becomes 1.
        uris.push_back(uri);
        return ids[uri] = static_cast<LV2_URID>(uris.size());
    }
    const char* unmap(LV2_URID urid) const
    {
        // 0 and numbers that were not handed out give null, which matters because the fuzzer also
        // puts arbitrary URIDs into messages.
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }
    LV2_URID count() const { return static_cast<LV2_URID>(uris.size()); }

    // LV2 passes the table back as an opaque handle; this and unmapUri turn it into the object
    // again.
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<Urids*>(handle)->map(uri);
    }
    static const char* unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        return static_cast<Urids*>(handle)->unmap(urid);
    }

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string>        uris;
};

// One table for the process, so a URI keeps its number from one input to the next.
Urids& urids()
{
    static Urids table;
    return table;
}

LV2_URID uri(const char* text)
{
    return urids().map(text);
}

// Kept for the process: the plug-ins' descriptions live in it.
LilvWorld* world = nullptr;

// Finds the plug-ins, sorts their ports by kind and loads their libraries on the first call; later
// inputs reuse the result. A fault in the setup is a finding too, so that a broken build does not
// pass for a quiet run.
std::vector<PluginInfo>& plugins()
{
    static std::vector<PluginInfo> found = [] {
        world = lilv_world_new();
        LilvNode* path = lilv_new_string(world, LV2_BUNDLE_DIR ":/usr/lib/lv2");
        // Has to come before the load, which searches the folders named here.
        lilv_world_set_option(world, LILV_OPTION_LV2_PATH, path);
        lilv_node_free(path);
        lilv_world_load_all(world);
        LilvNode*               audio = lilv_new_uri(world, LV2_CORE__AudioPort);
        LilvNode*               cv = lilv_new_uri(world, LV2_CORE__CVPort);
        LilvNode*               control = lilv_new_uri(world, LV2_CORE__ControlPort);
        LilvNode*               atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
        LilvNode*               input = lilv_new_uri(world, LV2_CORE__InputPort);
        std::vector<PluginInfo> infos;
        // Every plug-in of the project's bundles, by URI, so that an input names the same one on
        // every run.
        std::map<std::string, const LilvPlugin*> ours;
        const LilvPlugins*                       all = lilv_world_get_all_plugins(world);
        LILV_FOREACH(plugins, i, all)
        {
            const LilvPlugin* plugin = lilv_plugins_get(all, i);
            const std::string name = lilv_node_as_uri(lilv_plugin_get_uri(plugin));
            // rfind with position 0 can match at the start alone, so this is a prefix test.
            if (name.rfind(projectUriPrefix, 0) == 0)
                ours[name] = plugin;
        }
        // Both plug-ins must be there; with one of them gone the fuzzer would go on without
        // covering it.
        if (ours.size() < 2)
            finding("the project's plug-ins are not in " LV2_BUNDLE_DIR);
        for (const auto& [name, plugin] : ours) {
            PluginInfo         info{nullptr, {}, {}};
            const uint32_t     count = lilv_plugin_get_num_ports(plugin);
            std::vector<float> minimum(count), maximum(count), initial(count);
            // lilv gives NaN for a bound the description does not state; orZero below turns that
            // into 0.
            lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), initial.data());
            for (uint32_t i = 0; i < count; ++i) {
                const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
                const bool      in = lilv_port_is_a(plugin, port, input);
                // Left unset by the last branch, which does not return.
                PortKind        kind;
                // A CV port carries a signal in a buffer of the block's length, as an audio port does.
                if (lilv_port_is_a(plugin, port, audio) || lilv_port_is_a(plugin, port, cv))
                    kind = in ? PortKind::audioIn : PortKind::audioOut;
                else if (lilv_port_is_a(plugin, port, control))
                    kind = in ? PortKind::controlIn : PortKind::controlOut;
                else if (lilv_port_is_a(plugin, port, atom))
                    kind = in ? PortKind::atomIn : PortKind::atomOut;
                else
                    finding("a port of no kind this host knows");
                const auto orZero = [](float v) { return std::isnan(v) ? 0.0f : v; };
                info.ports.push_back(Port{i, kind, orZero(minimum[i]), orZero(maximum[i]), orZero(initial[i])});
            }
            // Loaded once for the process, as a host loads a plug-in library, so that the library
            // and the coverage counters the fuzzer reads stay mapped between runs.
            char*      library = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), nullptr);
            // Both parsed paths are allocated by lilv and released below with lilv_free.
            char*      bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin)), nullptr);
            void*      loaded = library != nullptr ? dlopen(library, RTLD_NOW) : nullptr;
            const auto entry = loaded != nullptr
                                   ? reinterpret_cast<LV2_Descriptor_Function>(dlsym(loaded, "lv2_descriptor"))
                                   : nullptr;
            // Descriptors are asked for by rising index until one matches the URI or the library
            // answers null, which ends its list.
            for (uint32_t index = 0; entry != nullptr && info.descriptor == nullptr; ++index) {
                const LV2_Descriptor* descriptor = entry(index);
                if (descriptor == nullptr)
                    break;
                if (name == descriptor->URI)
                    info.descriptor = descriptor;
            }
            if (info.descriptor == nullptr || bundle == nullptr)
                finding("the library of " + name + " has no descriptor for it");
            // Copied into the string before the parsed path is released.
            info.bundlePath = bundle;
            lilv_free(library);
            lilv_free(bundle);
            infos.push_back(info);
        }
        // These nodes served the port tests above; the world itself stays, as the descriptions
        // depend on it.
        for (LilvNode* kind : {audio, cv, control, atom, input})
            lilv_node_free(kind);
        return infos;
    }();
    return found;
}

// One file per process, rewritten whenever an input brings its own bytes. Its name stays the same,
// so a file the plug-in already knows can change its contents.
const std::string& scratchWave()
{
    static const std::string path = fuzz::makeScratchFile("lv2_fuzz");
    return path;
}

// Log messages are dropped, so that faults do not drown in them.
int logVprintf(LV2_Log_Handle, LV2_URID, const char*, va_list)
{
    return 0;
}

int logPrintf(LV2_Log_Handle, LV2_URID, const char*, ...)
{
    return 0;
}

// Signed zeros, a subnormal and values far out of range, but no NaN or infinity: the check for
// finite outputs holds the plug-in to account for finite inputs alone. The first entry is 0
// because that is what exhausted input picks.
const float awkwardValues[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e30f, -1e30f, 1e-40f, 100000.0f, -100000.0f, 0.25f};

// One plug-in instance with its host side, living for one input. Messages gather in an open
// sequence in the control port's buffer; runBlock closes it, runs the plug-in, checks the outputs,
// serves the worker and opens the next one. Features and callbacks hold pointers to this object
// and its members, so it must not be copied or moved.
class Host {
public:
    Host(FuzzInput& input) : input(input) {}

    void run()
    {
        // The low seven bits choose the plug-in and the top bit takes the worker away: with two
        // plug-ins, 0x81 is the second one without a worker.
        const uint8_t first = input.byte();
        info = &plugins()[(first & 0x7F) % plugins().size()];
        withWorker = (first & 0x80) == 0;
        const double rates[] = {48000.0, 44100.0, 96000.0, 8000.0, 192000.0, 1.0};
        instantiate(input.pick(rates));
        // A call takes at least one byte, so the input runs out by itself; the step limit bounds
        // the time a long input may take.
        for (int32_t step = 0; step < 2000 && !input.empty(); ++step)
            call();
        cleanup();
    }

private:
    void instantiate(double rate)
    {
        // The zeroed entry ends the list. The value is passed by address, so `blockLength` has to
        // outlive the instance.
        optionList = {
            {LV2_OPTIONS_INSTANCE, 0, uri(LV2_BUF_SIZE__maxBlockLength), sizeof blockLength, uri(LV2_ATOM__Int),
             &blockLength},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        featureStorage = {{LV2_URID__map, &mapFeature},
                          {LV2_URID__unmap, &unmapFeature},
                          {LV2_LOG__log, &logFeature},
                          {LV2_OPTIONS__options, optionList.data()},
                          {LV2_INLINEDISPLAY__queue_draw, &queueDrawFeature}};
        // Must stay the last entry, because restore takes the schedule feature from the back.
        if (withWorker)
            featureStorage.push_back({LV2_WORKER__schedule, &scheduleFeature});
        // The addresses are taken after the last push_back, as growth would move the entries they
        // point to. The null added afterwards ends the list.
        for (const LV2_Feature& feature : featureStorage)
            features.push_back(&feature);
        features.push_back(nullptr);

        descriptor = info->descriptor;
        handle = descriptor->instantiate(descriptor, rate, info->bundlePath.c_str(), features.data());
        // A refusal counts as a fault for every rate offered, the 1 Hz one included.
        if (handle == nullptr)
            finding("the plug-in made no instance");
        // A null answer means the plug-in lacks the extension; the calls that use it test for
        // that.
        worker = static_cast<const LV2_Worker_Interface*>(descriptor->extension_data(LV2_WORKER__interface));
        display =
            static_cast<const LV2_Inline_Display_Interface*>(descriptor->extension_data(LV2_INLINEDISPLAY__interface));
        state = static_cast<const LV2_State_Interface*>(descriptor->extension_data(LV2_STATE__interface));

        for (const Port& port : info->ports) {
            const bool   atom = port.kind == PortKind::atomIn || port.kind == PortKind::atomOut;
            const bool   audio = port.kind == PortKind::audioIn || port.kind == PortKind::audioOut;
            // 16384 bytes for an atom port, 1024 * 4 = 4096 for audio or CV, and 4 for a control
            // value.
            const size_t bytes = atom ? atomBytes : audio ? maxBlock * sizeof(float) : sizeof(float);
            // Growing the vector moves the buffers already in it, and a moved buffer keeps its
            // heap storage, so pointers given to connect_port stay valid. A destructor or copy
            // constructor added to GuardedBuffer would turn the moves into copies and break that.
            buffers.emplace_back(bytes);
            if (port.kind == PortKind::controlIn)
                buffers.back().floats()[0] = port.initial;
            descriptor->connect_port(handle, port.index, buffers.back().data());
        }
        // The forge takes its atom types from the same map as the plug-in, so both mean the same
        // numbers.
        lv2_atom_forge_init(&forge, &mapFeature);
        // Opened here so that messages can be queued before the first run.
        startSequence();
        check("instantiate");
    }

    void cleanup()
    {
        // LV2 asks for an active instance to be deactivated before its cleanup.
        if (active)
            descriptor->deactivate(handle);
        descriptor->cleanup(handle);
    }

    void call()
    {
        // One byte picks the call. Runs and file messages have two numbers each and so come up
        // about twice as often as the rest. Calls that merely prepare port buffers are not checked
        // here, since no plug-in code runs in them.
        switch (input.below(13)) {
        case 0:
            if (!active)
                descriptor->activate(handle);
            else
                descriptor->deactivate(handle);
            active = !active;
            check(active ? "activate" : "deactivate");
            break;
        case 1:
        case 2:
            runBlock();
            break;
        case 3:
            setControl();
            break;
        case 4:
            midi();
            break;
        case 5:
        case 6:
            patchSet();
            break;
        case 7:
            patchGet();
            break;
        case 8:
            anyAtom();
            break;
        case 9:
            restore();
            break;
        case 10:
            save();
            break;
        case 11:
            fillAudio();
            break;
        case 12:
            drawInline();
            break;
        }
    }

    // The picture a mixer strip asks for, of any size up to a large one.
    void drawInline()
    {
        if (display == nullptr)
            return;
        // 0 to 1024 each, so empty pictures are asked for too.
        const uint32_t                          width = input.below(1025), maxHeight = input.below(1025);
        const LV2_Inline_Display_Image_Surface* surface = display->render(handle, width, maxHeight);
        check("inline display");
        if (surface == nullptr)
            return;
        // The picture may be smaller than asked but not larger. A pixel takes four bytes, so a
        // width of 10 needs a stride of at least 40.
        if (surface->width < 0 || static_cast<uint32_t>(surface->width) > width || surface->height < 0 ||
            static_cast<uint32_t>(surface->height) > maxHeight || surface->stride < 4 * surface->width ||
            (surface->data == nullptr && surface->width * surface->height != 0))
            finding("the inline display's picture does not fit what was asked");
        // Every pixel is read, so that a picture smaller than it claims shows.
        uint32_t sum = 0;
        for (int y = 0; y < surface->height; ++y)
            for (int x = 0; x < 4 * surface->width; ++x)
                sum += surface->data[y * surface->stride + x];
        // Gives the sum a use, so that the reads above have a purpose beyond the loop.
        drawnBytes += sum;
    }

    // A port of the kind, chosen by the input, or null when the plug-in has none. A choice among
    // one still takes a byte; a missing kind takes none.
    const Port* portOf(PortKind kind)
    {
        std::vector<const Port*> matching;
        for (const Port& port : info->ports)
            if (port.kind == kind)
                matching.push_back(&port);
        return matching.empty() ? nullptr : matching[input.below(static_cast<uint32_t>(matching.size()))];
    }
    // Finds the buffer by the port's position in `info->ports`, so it needs a reference into that
    // vector; a copy of the port would give a meaningless index.
    GuardedBuffer& bufferOf(const Port& port) { return buffers[&port - info->ports.data()]; }

    void setControl()
    {
        const Port* port = portOf(PortKind::controlIn);
        if (port == nullptr)
            return;
        float value = 0.0f;
        switch (input.below(5)) {
        case 0:
            value = port->minimum;
            break;
        case 1:
            value = port->maximum;
            break;
        case 2:
            value = port->initial;
            break;
        case 3:
            // Spreads a byte over the port's range, both ends included: 51 on a range of 0 to 10
            // gives 10 * 51 / 255 = 2.
            value = port->minimum + (port->maximum - port->minimum) * static_cast<float>(input.byte()) / 255.0f;
            break;
        case 4:
            value = input.pick(awkwardValues);
            break;
        }
        // The value stays until another call changes it, as a host leaves a control between
        // blocks.
        bufferOf(*port).floats()[0] = value;
    }

    void fillAudio()
    {
        const Port* port = portOf(PortKind::audioIn);
        if (port == nullptr)
            return;
        float* samples = bufferOf(*port).floats();
        // Scales the picked values by 1/5 to 5/5 in turn, so that equal picks still give a moving
        // signal: 1.0 at i = 2 becomes 0.6. This takes 1024 bytes of input, and samples after its
        // end are 0.
        for (uint32_t i = 0; i < maxBlock; ++i)
            samples[i] = input.pick(awkwardValues) * static_cast<float>((i % 5) + 1) / 5.0f;
    }

    uint32_t frame() { return input.below(maxBlock); }

    // Begins an empty sequence in the atom input's buffer, over the events of the last block. With
    // several atom inputs the last one is used.
    void startSequence()
    {
        const Port* control = nullptr;
        for (const Port& port : info->ports)
            if (port.kind == PortKind::atomIn)
                control = &port;
        // Without such a port `sequenceOpen` stays false and eventAt turns every message away.
        if (control == nullptr)
            return;
        lv2_atom_forge_set_buffer(&forge, bufferOf(*control).data(), atomBytes);
        // The frame is a member because the sequence stays open across calls, until runBlock pops
        // it.
        lv2_atom_forge_sequence_head(&forge, &sequenceFrame, 0);
        sequenceOpen = true;
        lastFrame = 0;
        lastEvent = 0;
    }

    // Events of one sequence are in frame order; each starts at or after the one before.
    bool eventAt()
    {
        if (!sequenceOpen)
            return false;
        // Moves on by 0 to 63 frames and stops at the last frame of the largest block: 1000 + 40
        // becomes 1023.
        lastFrame = std::min<int64_t>(lastFrame + input.below(64), maxBlock - 1);
        lastEvent = static_cast<uint32_t>(lastFrame) + 1;
        // The forge answers 0 when the buffer has no room for the time stamp; callers then leave
        // the message out.
        return lv2_atom_forge_frame_time(&forge, lastFrame) != 0;
    }

    void midi()
    {
        if (!eventAt())
            return;
        // The first byte may be any status, or none; the other two are held to MIDI's seven data
        // bits. Initialisers in braces are evaluated in order, so the bytes are taken from left to
        // right.
        uint8_t        message[3] = {input.byte(), static_cast<uint8_t>(input.byte() & 0x7F),
                                     static_cast<uint8_t>(input.byte() & 0x7F)};
        // 1 to 3 bytes whatever the status calls for, so messages can be cut short.
        const uint32_t length = 1 + input.below(3);
        lv2_atom_forge_atom(&forge, length, uri(LV2_MIDI__MidiEvent));
        lv2_atom_forge_write(&forge, message, length);
    }

    // A name for the plug-in to open: the scratch file filled with bytes of the input, a seed
    // file, or arbitrary text that need not name a file. It serves both patch messages and
    // restored state.
    std::string fileName()
    {
        const std::vector<std::string>& corpus = fuzz::seedWaveFiles();
        switch (input.below(3)) {
        case 0: {
            const std::vector<uint8_t> bytes = input.block(8192);
            fuzz::writeScratchFile(scratchWave(), bytes.data(), bytes.size());
            return scratchWave();
        }
        case 1:
            // Without seed files the name is empty.
            return corpus.empty() ? std::string() : corpus[input.below(static_cast<uint32_t>(corpus.size()))];
        default:
            return input.text(300);
        }
    }

    // A URID: one the plug-ins know, or any number.
    LV2_URID someUrid()
    {
        const char* known[] = {fileParameterUri, LV2_ATOM__Path,      LV2_ATOM__String, LV2_ATOM__URID,
                               LV2_ATOM__Int,    LV2_PATCH__Set,      LV2_PATCH__Get,   LV2_PATCH__property,
                               LV2_PATCH__value, LV2_MIDI__MidiEvent, LV2_ATOM__Object, LV2_ATOM__Tuple};
        // 224 of 256 byte values pick a known URI, so that most atoms get past the first type
        // test; the rest give any 32-bit number, 0 included.
        return input.byte() < 224 ? uri(input.pick(known)) : input.u32();
    }

    void patchSet()
    {
        if (!eventAt())
            return;
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object(&forge, &object, 0, uri(LV2_PATCH__Set));
        // About four in five messages are well formed, which lets the file parameter be reached
        // often; the others vary property, type and presence of the value.
        const bool usual = input.byte() < 200;
        lv2_atom_forge_key(&forge, uri(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, usual ? uri(fileParameterUri) : someUrid());
        // An odd message carries a value half the time. A usual one does not read the deciding
        // byte, as the test stops at `usual`.
        if (usual || input.byte() & 1) {
            lv2_atom_forge_key(&forge, uri(LV2_PATCH__value));
            const std::string name = fileName();
            if (usual) {
                // Writes a terminating null after the name, unlike the raw form below.
                lv2_atom_forge_path(&forge, name.c_str(), static_cast<uint32_t>(name.size()));
            } else {
                // The size covers the bare name, so the plug-in gets a value without a terminator
                // and possibly of another type.
                lv2_atom_forge_atom(&forge, static_cast<uint32_t>(name.size()), someUrid());
                if (!name.empty())
                    lv2_atom_forge_write(&forge, name.data(), static_cast<uint32_t>(name.size()));
            }
        }
        // Closes the object, so that the next event counts towards the sequence and not towards
        // this message.
        lv2_atom_forge_pop(&forge, &object);
    }

    void patchGet()
    {
        if (!eventAt())
            return;
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object(&forge, &object, 0, uri(LV2_PATCH__Get));
        // Half of the requests name no property, which in LV2 asks for the whole description.
        if (input.byte() & 1) {
            lv2_atom_forge_key(&forge, uri(LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, input.byte() & 1 ? uri(fileParameterUri) : someUrid());
        }
        lv2_atom_forge_pop(&forge, &object);
    }

    // An atom of any type and body, a well-formed one inside the sequence.
    void anyAtom()
    {
        if (!eventAt())
            return;
        const LV2_URID             type = someUrid();
        const std::vector<uint8_t> body = input.block(256);
        // The size matches the body, so the sequence can still be walked past this event, while
        // the type may promise contents the bytes do not hold.
        lv2_atom_forge_atom(&forge, static_cast<uint32_t>(body.size()), type);
        if (!body.empty())
            lv2_atom_forge_write(&forge, body.data(), static_cast<uint32_t>(body.size()));
    }

    void runBlock()
    {
        // A block covers its events.
        const uint32_t asked = input.byte() == 0 ? maxBlock : input.below(maxBlock + 1);
        // With an event at frame 700 and 256 frames asked, the block becomes 701 frames long.
        // lastEvent is at most 1024, so the result stays within the buffers; without events it may
        // be 0.
        const uint32_t frames = std::max(asked, lastEvent);
        // Ends the sequence before the plug-in reads it; the forge has kept its size up to date
        // with each event.
        if (sequenceOpen)
            lv2_atom_forge_pop(&forge, &sequenceFrame);
        sequenceOpen = false;
        for (const Port& port : info->ports)
            if (port.kind == PortKind::atomOut) {
                // An atom output is handed over with its capacity in the size field, here 16384 -
                // 8 = 16376. The plug-in overwrites that, so it is set again before each run.
                auto* notify = reinterpret_cast<LV2_Atom*>(bufferOf(port).data());
                notify->type = 0;
                notify->size = atomBytes - sizeof(LV2_Atom);
            }
        descriptor->run(handle, frames);
        check("run");
        checkOutputs(frames);
        // Comes after the output check, so that what is checked is the work of run alone.
        runWorker();
        startSequence();
    }

    void runWorker()
    {
        if (worker == nullptr)
            return;
        while (!work.empty()) {
            // Taken out of the queue before the call, because work scheduled meanwhile is appended
            // to the same vector and may move its contents.
            const std::vector<uint8_t> piece = work.front();
            work.erase(work.begin());
            worker->work(handle, respond, this, static_cast<uint32_t>(piece.size()), piece.data());
            check("work");
        }
        // Responses are delivered once the queue is empty, as a host hands them over in the run
        // context and not from within work.
        for (const std::vector<uint8_t>& response : responses) {
            worker->work_response(handle, static_cast<uint32_t>(response.size()), response.data());
            check("work response");
        }
        responses.clear();
        // end_run is optional in LV2, hence the test.
        if (worker->end_run != nullptr)
            worker->end_run(handle);
    }

    void checkOutputs(uint32_t frames)
    {
        for (const Port& port : info->ports) {
            GuardedBuffer& buffer = bufferOf(port);
            if (port.kind == PortKind::audioOut) {
                // Just the frames of this block are looked at; the rest of the buffer is left from
                // earlier runs.
                for (uint32_t i = 0; i < frames; ++i)
                    if (!std::isfinite(buffer.floats()[i]))
                        finding("audio output " + std::to_string(port.index) + " is not finite");
            } else if (port.kind == PortKind::controlOut) {
                if (!std::isfinite(buffer.floats()[0]))
                    finding("control output " + std::to_string(port.index) + " is not finite");
            } else if (port.kind == PortKind::atomOut) {
                const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(buffer.data());
                // Tested before the walk below, which relies on this size to know where to stop.
                if (sequence->atom.size > atomBytes - sizeof(LV2_Atom))
                    finding("the notify sequence is larger than its buffer");
                // A port the plug-in left untouched still has type 0 and its capacity as size, and
                // so is a fault; another type passes with size 0 and is not walked.
                if (sequence->atom.type != uri(LV2_ATOM__Sequence) && sequence->atom.size != 0)
                    finding("the notify port holds no sequence");
                if (sequence->atom.type != uri(LV2_ATOM__Sequence))
                    continue;
                LV2_ATOM_SEQUENCE_FOREACH(sequence, event)
                {
                    // The event's atom header plus its body, measured before the loop uses the
                    // body's size to step on to the next event.
                    const uint8_t* end =
                        reinterpret_cast<const uint8_t*>(&event->body) + sizeof(LV2_Atom) + event->body.size;
                    if (end > buffer.data() + atomBytes)
                        finding("a notify event runs past its sequence");
                }
            }
        }
    }

    // The state a host stored before, decoded from the bytes: for every key asked, a value of the
    // file's type with a file name, or of any type and size, or none.
    void restore()
    {
        if (state == nullptr)
            return;
        // Values must last through a restore call, as the plug-in gets pointers to them; those of
        // the call before can go.
        restoreValues.clear();
        // Without a worker no byte is read here, since the test stops at `withWorker`.
        const bool                      throughWorker = withWorker && (input.byte() & 1);
        std::vector<const LV2_Feature*> restoreFeatures;
        // The entry added last in instantiate, present when `withWorker` is set.
        if (throughWorker)
            restoreFeatures.push_back(&featureStorage.back());
        restoreFeatures.push_back(nullptr);
        state->restore(handle, retrieve, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, restoreFeatures.data());
        check("restore");
        // Runs what the restore scheduled, so that the load is finished before the next call.
        if (throughWorker)
            runWorker();
    }

    // Answers the plug-in's question for a stored key. The key is ignored: the input decides what
    // comes back, so a file may be restored where something else was saved.
    static const void* retrieve(LV2_State_Handle self, uint32_t, size_t* size, uint32_t* type, uint32_t* flags)
    {
        Host&      host = *static_cast<Host*>(self);
        FuzzInput& input = host.input;
        // One key in eight has no value. Exhausted input gives 0 and so ends up here as well.
        if (input.below(8) == 0)
            return nullptr;
        std::vector<uint8_t> value;
        if (input.byte() < 200) {
            const std::string name = host.fileName();
            value.assign(name.begin(), name.end());
            // 16 of 256 byte values leave the path without its terminating null, so the plug-in
            // has to go by the size.
            if (input.byte() < 240)
                value.push_back('\0');
            *type = uri(LV2_ATOM__Path);
        } else {
            value = input.block(512);
            *type = host.someUrid();
        }
        *size = value.size();
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        // Moving a vector keeps its heap data in place, so pointers returned for earlier keys stay
        // valid as the list grows. The size is read before this move, which empties `value`.
        host.restoreValues.push_back(std::move(value));
        // An empty vector may have a null data pointer, and null would mean that there is no value
        // at all.
        static const uint8_t empty = 0;
        return host.restoreValues.back().empty() ? &empty : host.restoreValues.back().data();
    }

    void save()
    {
        if (state == nullptr)
            return;
        // Passes no features. Values are checked as they arrive and then dropped; restore draws
        // its own from the input.
        state->save(handle, store, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        check("save");
    }

    static LV2_State_Status store(LV2_State_Handle, uint32_t key, const void* value, size_t size, uint32_t type,
                                  uint32_t)
    {
        // Key and type are URIDs, for which 0 is not valid; a null pointer is accepted with size 0
        // alone.
        if (key == 0 || type == 0 || (value == nullptr && size != 0))
            finding("save stored a malformed value");
        return LV2_STATE_SUCCESS;
    }

    // Redraw requests need no answer, as the pictures are drawn when the input says so.
    static void queueDraw(LV2_Inline_Display_Handle) {}

    // Copies the data, since the plug-in's pointer is good for the length of this call while the
    // work runs later, in runWorker.
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle self, uint32_t size, const void* data)
    {
        auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<Host*>(self)->work.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    // Called from within work; the response is kept until the queue is done.
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle self, uint32_t size, const void* data)
    {
        auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<Host*>(self)->responses.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    void check(const char* call)
    {
        // Looks at every port's guards, since a call may write through a port other than the one
        // last touched. Buffer i belongs to port i of the list.
        for (size_t i = 0; i < buffers.size(); ++i)
            if (!buffers[i].intact())
                finding(std::string(call) + " wrote outside the buffer of port " +
                        std::to_string(info->ports[i].index));
    }

    FuzzInput&                      input;
    const PluginInfo*               info = nullptr;
    bool                            withWorker = true;
    // An int32_t because the option announces it as an atom Int.
    int32_t                         blockLength = maxBlock;
    LV2_URID_Map                    mapFeature{&urids(), Urids::mapUri};
    LV2_URID_Unmap                  unmapFeature{&urids(), Urids::unmapUri};
    LV2_Log_Log                     logFeature{nullptr, logPrintf, logVprintf};
    // Carries `this`, so that schedule finds the queue of the right instance.
    LV2_Worker_Schedule             scheduleFeature{this, schedule};
    LV2_Inline_Display              queueDrawFeature{nullptr, queueDraw};
    std::vector<LV2_Options_Option> optionList;
    std::vector<LV2_Feature>        featureStorage;
    std::vector<const LV2_Feature*> features;

    const LV2_Descriptor*               descriptor = nullptr;
    LV2_Handle                          handle = nullptr;
    const LV2_Worker_Interface*         worker = nullptr;
    const LV2_State_Interface*          state = nullptr;
    const LV2_Inline_Display_Interface* display = nullptr;
    uint32_t                            drawnBytes = 0;
    // Flipped by the activation call and read at cleanup.
    bool                                active = false;

    std::vector<GuardedBuffer>        buffers;  // one per port, in port order
    LV2_Atom_Forge                    forge;
    LV2_Atom_Forge_Frame              sequenceFrame;
    bool                              sequenceOpen = false;
    int64_t                           lastFrame = 0;
    uint32_t                          lastEvent = 0;  // the frame after the sequence's last event
    // Copies of data that outlive the callback they came from or were returned by: queued work,
    // its responses and the values handed out in a restore.
    std::vector<std::vector<uint8_t>> work, responses, restoreValues;
};

}  // namespace

// Each input gets a fresh instance and URIDs, plug-in libraries and the scratch file carry over,
// so an input's effect stays within its Host apart from those.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    Host(input).run();
    return 0;
}
