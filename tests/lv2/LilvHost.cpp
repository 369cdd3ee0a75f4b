/*
 * Hosts one plug-in instance through lilv: the constructor loads the bundles, builds options and
 * features, makes the instance and connects its ports to buffers held in this object. Events are
 * forged into the control buffer between blocks; run() closes that sequence, plays the block,
 * collects audio, control outputs and notify messages, lets the worker catch up and opens the next
 * sequence. The plug-in calls back through static functions whose handle is the host itself.
 * Ports, options and features are plain pointers into members, so those vectors must not be
 * resized once construction is over.
 */
#include "LilvHost.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace lv2test {

namespace {

constexpr const char* fileParameterUri = "urn:tapedeck-bandstack:tapedeck#file";
constexpr const char* fileImageLimitUri = "urn:tapedeck-bandstack:tapedeck#fileImageLimit";
constexpr size_t      atomBufferBytes = 1 << 16;

}  // namespace

LilvHost::LilvHost(const HostOptions& options_) : options(options_)
{
    world.reset(lilv_world_new());
    // The build's bundles, and the LV2 vocabularies Debian installs in /usr/lib/lv2.
    LilvNode* const path = lilv_new_string(world.get(), LV2_BUNDLE_DIR ":/usr/lib/lv2");
    // Has to come before lilv_world_load_all(), which searches the path set here.
    lilv_world_set_option(world.get(), LILV_OPTION_LV2_PATH, path);
    lilv_node_free(path);
    lilv_world_load_all(world.get());
    LilvNode* const uri = lilv_new_uri(world.get(), options.uri);
    // The plug-in belongs to the world, so it is not freed here and is valid only as long as the
    // world is.
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world.get()), uri);
    lilv_node_free(uri);
    if (!plugin)
        throw std::runtime_error(std::string("no plug-in <") + options.uri + "> in " LV2_BUNDLE_DIR);

    // The option entries below hold the addresses of maxBlock and imageLimit, so both are members
    // that live as long as the instance, in the exact widths of an atom Int and Long.
    maxBlock = static_cast<int32_t>(options.blockSize);
    imageLimit = options.fileImageLimit;
    optionList = {
        {LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__maxBlockLength), sizeof maxBlock, map(LV2_ATOM__Int), &maxBlock},
    };
    if (imageLimit > 0)
        optionList.push_back(
            {LV2_OPTIONS_INSTANCE, 0, map(fileImageLimitUri), sizeof imageLimit, map(LV2_ATOM__Long), &imageLimit});
    // The zeroed entry ends the list. It must be added before optionList.data() is taken below,
    // because growing the vector can move its storage.
    optionList.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
    featureStorage = {{LV2_URID__map, &mapFeature},
                      {LV2_URID__unmap, &unmapFeature},
                      {LV2_LOG__log, &logFeature},
                      {LV2_OPTIONS__options, optionList.data()},
                      {LV2_INLINEDISPLAY__queue_draw, &inlineDisplayFeature},
                      {LV2_WORKER__schedule, &scheduleFeature}};
    // Drops the last entry, so the worker's schedule feature must stay at the end of the list
    // above.
    if (!options.withWorker)
        featureStorage.pop_back();
    // Pointers to the elements are taken only now that featureStorage has its final size; the null
    // after them ends the array for the plug-in.
    for (const LV2_Feature& feature : featureStorage)
        features.push_back(&feature);
    features.push_back(nullptr);

    instance.reset(lilv_plugin_instantiate(plugin, options.sampleRate, features.data()));
    if (!instance)
        throw std::runtime_error(std::string("<") + options.uri + "> made no instance");
    // Null when the plug-in has no worker interface, in which case runWorker() does nothing.
    worker = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(instance.get(), LV2_WORKER__interface));

    const uint32_t portCount = lilv_plugin_get_num_ports(plugin);
    controls.assign(portCount, 0.0f);
    std::vector<float> defaults(portCount);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    audioLeft.assign(options.blockSize, 0.0f);
    audioRight.assign(options.blockSize, 0.0f);
    inputLeft.assign(options.blockSize, 0.0f);
    inputRight.assign(options.blockSize, 0.0f);
    // 65536 bytes held as 8192 64-bit words, which gives the buffers the 8-byte alignment atoms
    // need.
    controlBuffer.assign(atomBufferBytes / sizeof(uint64_t), 0);
    notifyBuffer.assign(atomBufferBytes / sizeof(uint64_t), 0);

    LilvNode* const controlPort = lilv_new_uri(world.get(), LV2_CORE__ControlPort);
    LilvNode* const cvPort = lilv_new_uri(world.get(), LV2_CORE__CVPort);
    LilvNode* const atomPort = lilv_new_uri(world.get(), LV2_ATOM__AtomPort);
    LilvNode* const inputPort = lilv_new_uri(world.get(), LV2_CORE__InputPort);
    // Ports are told apart by class first; what is left counts as audio and goes by symbol. A mono
    // plug-in uses the left buffers, so its right output stays at zeros, and a port matching
    // nothing is connected to null.
    for (uint32_t i = 0; i < portCount; ++i) {
        const LilvPort* const port = lilv_plugin_get_port_by_index(plugin, i);
        const std::string     symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        portIndex[symbol] = i;
        const bool input = lilv_port_is_a(plugin, port, inputPort);
        void*      data = nullptr;
        if (lilv_port_is_a(plugin, port, cvPort)) {  // zeros, as a host that connects every port feeds one left alone
            // A std::map keeps its elements in place as others are added, so the addresses given
            // to earlier ports stay valid.
            cvInputs[i].assign(options.blockSize, 0.0f);
            data = cvInputs[i].data();
        } else if (lilv_port_is_a(plugin, port, controlPort)) {
            // lilv reports NaN for a port without a default. Output ports get a slot here too,
            // which is how control() reads what the plug-in wrote.
            controls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
            data = &controls[i];
        } else if (lilv_port_is_a(plugin, port, atomPort)) {
            data = input ? controlBuffer.data() : notifyBuffer.data();
        } else if (symbol == "in" || symbol == "in_l") {
            data = inputLeft.data();
        } else if (symbol == "in_r") {
            data = inputRight.data();
        } else if (symbol == "out" || symbol == "out_l") {
            data = audioLeft.data();
        } else if (symbol == "out_r") {
            data = audioRight.data();
        }
        lilv_instance_connect_port(instance.get(), i, data);
    }
    lilv_node_free(inputPort);
    lilv_node_free(atomPort);
    lilv_node_free(controlPort);
    lilv_node_free(cvPort);

    lv2_atom_forge_init(&forge, &mapFeature);
    // Opens the first sequence, so that events can be given before the first run().
    startSequence();
}

// A URID is the URI's position in uris plus one: the first URI mapped gets 1, the second 2. That
// keeps 0 free, which LV2 reserves for no URID, and lets unmap() index the vector with urid - 1.
LV2_URID LilvHost::map(const char* uri)
{
    const auto found = urids.find(uri);
    if (found != urids.end())
        return found->second;
    uris.push_back(uri);
    return urids[uri] = static_cast<LV2_URID>(uris.size());
}

const char* LilvHost::unmap(LV2_URID urid) const
{
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

LV2_URID LilvHost::mapUri(LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<LilvHost*>(handle)->map(uri);
}

const char* LilvHost::unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    return static_cast<LilvHost*>(handle)->unmap(urid);
}

int LilvHost::logPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = logVprintf(handle, type, format, args);
    va_end(args);
    return written;
}

int LilvHost::logVprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args)
{
    auto* const host = static_cast<LilvHost*>(handle);
    char        text[2048];
    // A message longer than 2047 characters is cut in text, while the return value is its full
    // length: 3000 characters are kept as 2047 and reported as 3000.
    const int   written = std::vsnprintf(text, sizeof text, format, args);
    std::fprintf(stderr, "log: %s", text);
    // Other types, such as notes and traces, are printed but not kept.
    if (type == host->map(LV2_LOG__Error))
        host->loggedErrors.push_back(text);
    else if (type == host->map(LV2_LOG__Warning))
        host->loggedWarnings.push_back(text);
    return written;
}

LV2_Worker_Status LilvHost::scheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data)
{
    const auto* const bytes = static_cast<const uint8_t*>(data);
    // Copied, because the plug-in's data need only last for this call, while the work waits until
    // runWorker().
    static_cast<LilvHost*>(handle)->work.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status LilvHost::respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data)
{
    const auto* const bytes = static_cast<const uint8_t*>(data);
    // Kept until the queued work is done; runWorker() then delivers the responses together on the
    // audio thread.
    static_cast<LilvHost*>(handle)->responses.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
}

void LilvHost::queueDraw(LV2_Inline_Display_Handle handle)
{
    ++static_cast<LilvHost*>(handle)->queuedDraws;
}

// The buffers are not cleared by run(), so the input repeats in later blocks until it is set
// again. `frames` may be at most the block size, the length of the buffers; a null `right` leaves
// the right input as it was.
void LilvHost::setInput(const float* left, const float* right, uint32_t frames)
{
    std::copy(left, left + frames, inputLeft.begin());
    if (right)
        std::copy(right, right + frames, inputRight.begin());
}

void LilvHost::setControl(const std::string& symbol, float value)
{
    // The port is connected to this very float, so the plug-in sees the value at its next run. An
    // unknown symbol throws std::out_of_range.
    controls.at(portIndex.at(symbol)) = value;
}

float LilvHost::control(const std::string& symbol) const
{
    return controls.at(portIndex.at(symbol));
}

void LilvHost::activate()
{
    lilv_instance_activate(instance.get());
}

void LilvHost::deactivate()
{
    lilv_instance_deactivate(instance.get());
}

// Rewinds the forge to the start of the control buffer, dropping the last block's events. The
// sequence frame stays open for setFile(), getFile(), note() and midi() to append to, until run()
// closes it. Events land in the order of the calls, so they must be given by rising frame. The
// unit 0 means that times are in frames.
void LilvHost::startSequence()
{
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(controlBuffer.data()), atomBufferBytes);
    lv2_atom_forge_sequence_head(&forge, &sequenceFrame, 0);
}

void LilvHost::setFile(uint32_t frame, const std::string& path)
{
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&forge, frame);
    lv2_atom_forge_object(&forge, &object, 0, map(LV2_PATCH__Set));
    lv2_atom_forge_key(&forge, map(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, map(fileParameterUri));
    lv2_atom_forge_key(&forge, map(LV2_PATCH__value));
    // The length leaves out the terminating null, which the forge adds itself.
    lv2_atom_forge_path(&forge, path.c_str(), static_cast<uint32_t>(path.size()));
    lv2_atom_forge_pop(&forge, &object);
}

void LilvHost::getFile(uint32_t frame)
{
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&forge, frame);
    // Carries no property, so it asks for whatever the plug-in reports; paths in the answer end up
    // in announcedFiles().
    lv2_atom_forge_object(&forge, &object, 0, map(LV2_PATCH__Get));
    lv2_atom_forge_pop(&forge, &object);
}

void LilvHost::note(uint32_t frame, bool on, uint8_t note, uint8_t velocity)
{
    // The status bytes have a channel nibble of 0, so notes go out on the first MIDI channel;
    // midi() takes a full status byte for others.
    const uint8_t message[3] = {static_cast<uint8_t>(on ? LV2_MIDI_MSG_NOTE_ON : LV2_MIDI_MSG_NOTE_OFF), note,
                                velocity};
    lv2_atom_forge_frame_time(&forge, frame);
    lv2_atom_forge_atom(&forge, sizeof message, map(LV2_MIDI__MidiEvent));
    // Also pads the body, here from 3 bytes to 8, so that the next event starts aligned.
    lv2_atom_forge_write(&forge, message, sizeof message);
}

void LilvHost::midi(uint32_t frame, uint8_t status, uint8_t first, uint8_t second)
{
    const uint8_t message[3] = {status, first, second};
    lv2_atom_forge_frame_time(&forge, frame);
    lv2_atom_forge_atom(&forge, sizeof message, map(LV2_MIDI__MidiEvent));
    lv2_atom_forge_write(&forge, message, sizeof message);
}

void LilvHost::setCv(const std::string& symbol, float value)
{
    // Filled in place, as the port keeps the buffer's address; the value holds until it is set
    // again. A symbol that is no CV port throws std::out_of_range.
    std::vector<float>& input = cvInputs.at(portIndex.at(symbol));
    std::fill(input.begin(), input.end(), value);
}

void LilvHost::run(uint32_t frames)
{
    // Checked before the sequence is closed, so the events given so far survive the throw and a
    // shorter block can still take them.
    if (frames > options.blockSize)
        throw std::invalid_argument("a block longer than the host's buffers");
    lv2_atom_forge_pop(&forge, &sequenceFrame);
    auto* const notify = reinterpret_cast<LV2_Atom_Sequence*>(notifyBuffer.data());
    // Tells the plug-in how much room it has: 65536 - 8 = 65528 bytes after the atom header. It is
    // set again for each block because the plug-in writes its own sequence header over it.
    notify->atom.size = atomBufferBytes - sizeof(LV2_Atom);
    notify->atom.type = map(LV2_ATOM__Chunk);

    onAudioThread([&] {
        lilv_instance_run(instance.get(), frames);

        outLeft.insert(outLeft.end(), audioLeft.begin(), audioLeft.begin() + frames);
        outRight.insert(outRight.end(), audioRight.begin(), audioRight.begin() + frames);
        // Looked up first, since control() throws for a plug-in without this port.
        if (portIndex.count("file_pos_out"))
            blockFilePos.push_back(control("file_pos_out"));
        if (portIndex.count("play_length"))
            blockPlayLength.push_back(control("play_length"));
        readNotify();
    });
    runWorker();
    // Must wait until the plug-in has run, because it reuses the buffer the events were read from.
    startSequence();
}

// Sorts patch Set messages by the type of their value alone: a Path is an announced file, a String
// a status. The property they name is not looked at, and other events are passed over.
void LilvHost::readNotify()
{
    const auto* const notify = reinterpret_cast<const LV2_Atom_Sequence*>(notifyBuffer.data());
    LV2_ATOM_SEQUENCE_FOREACH(notify, event)
    {
        if (!lv2_atom_forge_is_object_type(&forge, event->body.type))
            continue;
        const auto* const object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        const LV2_Atom*   value = nullptr;
        // The 0 ends the list of keys; value stays null when the object has no such property.
        lv2_atom_object_get(object, map(LV2_PATCH__value), &value, 0);
        if (object->body.otype == map(LV2_PATCH__Set) && value && value->type == map(LV2_ATOM__Path))
            announced.emplace_back(static_cast<const char*>(LV2_ATOM_BODY_CONST(value)));
        if (object->body.otype == map(LV2_PATCH__Set) && value && value->type == map(LV2_ATOM__String))
            statuses.emplace_back(static_cast<const char*>(LV2_ATOM_BODY_CONST(value)));
    }
}

// Plays the host's part between blocks: the work runs on the calling thread, the responses and
// end_run on the audio thread. Work scheduled from a response stays queued until the next call.
void LilvHost::runWorker()
{
    if (!worker)
        return;
    LV2_Handle const handle = lilv_instance_get_handle(instance.get());
    while (!work.empty()) {
        // A copy, because the erase below destroys the element before the plug-in gets to read it.
        const std::vector<uint8_t> piece = work.front();
        work.erase(work.begin());
        worker->work(handle, respond, this, static_cast<uint32_t>(piece.size()), piece.data());
    }
    onAudioThread([&] {
        for (const std::vector<uint8_t>& response : responses)
            worker->work_response(handle, static_cast<uint32_t>(response.size()), response.data());
        responses.clear();
        // Called even when there were no responses; the interface lets a plug-in leave it null.
        if (worker->end_run)
            worker->end_run(handle);
    });
}

// The functions passed here capture locals by reference, so a hook in the options must not return
// before they have run.
void LilvHost::onAudioThread(const std::function<void()>& calls)
{
    if (options.onAudioThread)
        options.onAudioThread(calls);
    else
        calls();
}

namespace {

// What lilv hands back to the two functions below as `data`. It points into the host, so changes
// go straight to the floats the ports are connected to.
struct PortValues {
    const std::map<std::string, uint32_t>* ports;
    std::vector<float>*                    controls;
    LV2_URID                               atomFloat;
};

const void* portValue(const char* symbol, void* data, uint32_t* size, uint32_t* type)
{
    auto* const values = static_cast<PortValues*>(data);
    *size = sizeof(float);
    *type = values->atomFloat;
    return &values->controls->at(values->ports->at(symbol));
}

void setPortValue(const char* symbol, void* data, const void* value, uint32_t size, uint32_t type)
{
    auto* const values = static_cast<PortValues*>(data);
    // A value of another type or size is ignored and leaves the control as it was: an 8-byte
    // double, for one, would overrun the float.
    if (type == values->atomFloat && size == sizeof(float))
        std::memcpy(&values->controls->at(values->ports->at(symbol)), value, sizeof(float));
}

}  // namespace

std::string LilvHost::saveState()
{
    PortValues       values{&portIndex, &controls, map(LV2_ATOM__Float)};
    // The four nulls are the folders lilv could keep a state's files in; none is used here.
    LilvState* const state =
        lilv_state_new_from_instance(plugin, instance.get(), &mapFeature, nullptr, nullptr, nullptr, nullptr, portValue,
                                     &values, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    if (!state)
        throw std::runtime_error("lilv saved no state");
    char* const       text = lilv_state_to_string(world.get(), &mapFeature, &unmapFeature, state,
                                                  "urn:tapedeck-bandstack:test-state", nullptr);
    // Copied before the text is freed, as lilv allocates it for the caller. A null text gives an
    // empty string.
    const std::string saved = text ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return saved;
}

void LilvHost::restoreState(const std::string& text, bool throughWorker)
{
    LilvState* const state = lilv_state_new_from_string(world.get(), &mapFeature, text.c_str());
    if (!state)
        throw std::runtime_error("lilv read no state");
    PortValues               values{&portIndex, &controls, map(LV2_ATOM__Float)};
    const LV2_Feature        scheduleForRestore{LV2_WORKER__schedule, &scheduleFeature};
    // Features for this restore alone, apart from those the instance was made with: the plug-in is
    // offered the schedule feature here or gets none, whatever withWorker says.
    const LV2_Feature* const withWorker[] = {&scheduleForRestore, nullptr};
    const LV2_Feature* const without[] = {nullptr};
    lilv_state_restore(state, instance.get(), setPortValue, &values, 0, throughWorker ? withWorker : without);
    lilv_state_free(state);
    // Runs what the restore scheduled right away, without waiting for a block.
    if (throughWorker)
        runWorker();
}

std::vector<Preset> LilvHost::presets()
{
    LilvNode* const     presetClass = lilv_new_uri(world.get(), LV2_PRESETS__Preset);
    LilvNode* const     label = lilv_new_uri(world.get(), LILV_NS_RDFS "label");
    LilvNodes* const    related = lilv_plugin_get_related(plugin, presetClass);
    std::vector<Preset> found;
    LILV_FOREACH(nodes, i, related)
    {
        const LilvNode* const preset = lilv_nodes_get(related, i);
        // The bundles' manifests may do no more than point to a preset's file, so that file is
        // read before the label is looked up. A preset without a label is listed with an empty
        // one.
        lilv_world_load_resource(world.get(), preset);
        LilvNode* const name = lilv_world_get(world.get(), preset, label, nullptr);
        found.push_back({lilv_node_as_uri(preset), name ? lilv_node_as_string(name) : ""});
        lilv_node_free(name);
    }
    lilv_nodes_free(related);
    lilv_node_free(label);
    lilv_node_free(presetClass);
    return found;
}

void LilvHost::loadPreset(const std::string& uri)
{
    LilvNode* const  preset = lilv_new_uri(world.get(), uri.c_str());
    // Reads what the world already holds, so presets() should come first: it loads the presets'
    // own files.
    LilvState* const state = lilv_state_new_from_world(world.get(), &mapFeature, preset);
    lilv_node_free(preset);
    if (!state)
        throw std::runtime_error("lilv read no preset <" + uri + ">");
    PortValues values{&portIndex, &controls, map(LV2_ATOM__Float)};
    // Gets the instance's full features. Work the plug-in schedules here waits for the next run(),
    // as runWorker() is not called.
    lilv_state_restore(state, instance.get(), setPortValue, &values, 0, features.data());
    lilv_state_free(state);
}

std::string LilvHost::groupName(const std::string& symbol) const
{
    LilvNode* const       groupKey = lilv_new_uri(world.get(), LV2_PORT_GROUPS__group);
    LilvNode* const       nameKey = lilv_new_uri(world.get(), LV2_CORE__name);
    const LilvPort* const port = lilv_plugin_get_port_by_index(plugin, portIndex.at(symbol));
    LilvNodes* const      groups = lilv_port_get_value(plugin, port, groupKey);
    std::string           name;
    if (groups && lilv_nodes_size(groups) > 0) {
        // The port names its group by a node, and the name is a property of that node. Only the
        // first group counts, and it belongs to `groups`, which is therefore freed after the
        // lookup.
        LilvNode* const value = lilv_world_get(world.get(), lilv_nodes_get_first(groups), nameKey, nullptr);
        name = value ? lilv_node_as_string(value) : "";
        lilv_node_free(value);
    }
    lilv_nodes_free(groups);
    lilv_node_free(nameKey);
    lilv_node_free(groupKey);
    return name;
}

const void* LilvHost::extensionData(const char* uri) const
{
    return lilv_instance_get_extension_data(instance.get(), uri);
}

LV2_Handle LilvHost::handle() const
{
    return lilv_instance_get_handle(instance.get());
}

}  // namespace lv2test
