#include "lv2/tapedeck/TapedeckPlugin.h"

#include "lv2/tapedeck/FileCheck.h"
#include "lv2/tapedeck/FileImageMessages.h"
#include "lv2/tapedeck/FileMessages.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2_util.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace lv2 {

namespace {

// Blocks longer than the player's buffers are played in pieces of this many samples, unless the
// host names its longest block.
constexpr int32_t defaultCapacity = 4096;
constexpr int32_t largestCapacity = 8192;
constexpr int32_t defaultRootNote = 60;

int32_t capacityFrom(const LV2_Options_Option* options, LV2_URID_Map* map)
{
    if (!options)
        return defaultCapacity;
    const LV2_URID maxBlockLength = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
    for (const LV2_Options_Option* o = options; o->key != 0; ++o)
        if (o->key == maxBlockLength && o->type == atomInt && o->size == sizeof(int32_t))
            return std::clamp(*static_cast<const int32_t*>(o->value), 1, largestCapacity);
    return defaultCapacity;
}

void releasePath(const LV2_State_Free_Path* freePath, char* path)
{
    if (freePath)
        freePath->free_path(freePath->handle, path);
    else
        std::free(path);
}

}  // namespace

TapedeckPlugin* TapedeckPlugin::create(double sampleRate, const LV2_Feature* const* features)
{
    LV2_URID_Map*              map = nullptr;
    LV2_Log_Logger             logger{};
    const LV2_Worker_Schedule* schedule = nullptr;
    const LV2_Options_Option*  options = nullptr;
    // clang-format off
    const char* const missing = lv2_features_query(features,
                                                   LV2_LOG__log,         &logger.log, false,
                                                   LV2_URID__map,        &map,        true,
                                                   LV2_WORKER__schedule, &schedule,   false,
                                                   LV2_OPTIONS__options, &options,    false,
                                                   nullptr);
    // clang-format on
    lv2_log_logger_set_map(&logger, map);
    if (missing) {
        lv2_log_error(&logger, "tapedeck: the host lacks the feature <%s>\n", missing);
        return nullptr;
    }
    auto* const plugin =
        new (std::nothrow) TapedeckPlugin(sampleRate, capacityFrom(options, map), map, logger, schedule);
    if (plugin)
        plugin->imageLimit = fileImageLimit(options, map);
    return plugin;
}

TapedeckPlugin::TapedeckPlugin(double sampleRate, int32_t capacity_, LV2_URID_Map* map, const LV2_Log_Logger& logger_,
                               const LV2_Worker_Schedule* schedule_)
    : rate(sampleRate), capacity(capacity_), logger(logger_), schedule(schedule_), uris(map)
{
    lv2_atom_forge_init(&forge, map);
    noteChanges.reserve(maxNoteChanges);
}

TapedeckPlugin::~TapedeckPlugin()
{
    const std::lock_guard<std::mutex> lock(moduleLock);
    player.reset();
}

void TapedeckPlugin::connect(uint32_t port, void* data)
{
    if (port < portCount)
        ports[port] = data;
}

// A fresh player for every activation, told of the file at once: loading it here keeps the file
// out of the audio thread.
void TapedeckPlugin::activate()
{
    const std::lock_guard<std::mutex> lock(moduleLock);
    player = PlayerHost::open(rate, capacity);
    if (!player)
        lv2_log_error(&logger, "tapedeck: the player made no instance; playing silence\n");
    else if (!fileName.empty()) {
        player->setFileName(fileName);
        reportProblems();
    }
    keyboard.reset();
    notesNow = NoteState{};
    toldGateOpen = false;
    toldSemitones = 0;
    noteChanges.clear();
}

void TapedeckPlugin::deactivate()
{
    const std::lock_guard<std::mutex> lock(moduleLock);
    player.reset();
}

// The control port's events in time order: notes change Gate and Pitch from their frame on, a
// patch:Set of the file goes to the worker with the block played up to its frame, a patch:Get is
// answered on the notify port.
void TapedeckPlugin::run(uint32_t sampleCount)
{
    auto* const          notify = static_cast<LV2_Atom_Sequence*>(ports[portNotify]);
    LV2_Atom_Forge_Frame sequence;
    if (notify) {
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(notify), notify->atom.size);
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        if (reportPending) {
            lv2_atom_forge_frame_time(&forge, 0);
            writeFileSet(&forge, uris, reportedFile.data(), reportedLength);
        }
    }
    reportPending = false;
    root = rootNote();

    std::unique_lock<std::mutex> lock(moduleLock, std::try_to_lock);
    uint32_t                     frame = 0;
    if (const auto* control = static_cast<const LV2_Atom_Sequence*>(ports[portControl])) {
        LV2_ATOM_SEQUENCE_FOREACH(control, event)
        {
            const uint32_t at = static_cast<uint32_t>(std::clamp<int64_t>(event->time.frames, frame, sampleCount));
            if (event->body.type == uris.midiEvent) {
                keyboard.take(static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&event->body)), event->body.size);
                const NoteState notes{keyboard.gateOpen(), keyboard.lastPlayed()};
                // Notes of one frame count as their outcome; when the changes fill up, the block
                // is played up to this frame, which takes every change before it.
                if (!noteChanges.empty() && noteChanges.back().frame == at) {
                    noteChanges.back().state = notes;
                    continue;
                }
                if (noteChanges.size() == maxNoteChanges) {
                    play(lock, frame, at);
                    frame = at;
                }
                noteChanges.push_back(NoteChange{at, notes});
            } else if (lv2_atom_forge_is_object_type(&forge, event->body.type)) {
                const auto* const message = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
                uint32_t          size = 0;
                if (const char* const path = fileSetPath(uris, message, &size)) {
                    play(lock, frame, at);
                    frame = at;
                    requestFile(lock, path, size);
                } else if (notify && isFileGet(uris, message)) {
                    lv2_atom_forge_frame_time(&forge, at);
                    writeFileSet(&forge, uris, reportedFile.data(), reportedLength);
                }
            }
        }
    }
    play(lock, frame, sampleCount);
    if (notify)
        lv2_atom_forge_pop(&forge, &sequence);
}

// Frames [from, to) of the block, in pieces the player's buffers hold; silence while another
// thread has the player.
void TapedeckPlugin::play(std::unique_lock<std::mutex>& lock, uint32_t from, uint32_t to)
{
    if (from >= to)
        return;
    if (!lock.owns_lock() || !player) {
        silence(from, to);
        size_t used = 0;
        while (used < noteChanges.size() && noteChanges[used].frame < to)
            notesNow = noteChanges[used++].state;
        noteChanges.erase(noteChanges.begin(), noteChanges.begin() + static_cast<ptrdiff_t>(used));
        return;
    }
    for (uint32_t start = from; start < to;) {
        const int32_t count = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(capacity), to - start));
        playBlock(start, count);
        start += static_cast<uint32_t>(count);
    }
}

// One block for the player: what changed since it last heard told at the first sample, the
// inputs filled, the keyboard's changes told at their samples.
void TapedeckPlugin::playBlock(uint32_t start, int32_t count)
{
    PlayerHost& p = *player;
    size_t      used = 0;
    NoteState   notes = notesNow;
    while (used < noteChanges.size() && noteChanges[used].frame <= start)
        notes = noteChanges[used++].state;
    tellInputs(p, notes);

    const std::pair<Port, PlayerHost::Pin> plainInputs[] = {{portRewind, PlayerHost::Pin::pinRewind},
                                                            {portFilePos, PlayerHost::Pin::pinFilePos},
                                                            {portStartAdj, PlayerHost::Pin::pinStartAdj},
                                                            {portEndAdj, PlayerHost::Pin::pinEndAdj}};
    for (const auto& [port, pin] : plainInputs) {
        float* const in = p.buffer(pin);
        for (int32_t k = 0; k < count; ++k)
            in[k] = cvAt(port, start + static_cast<uint32_t>(k), pin);
    }

    int32_t from = 0;
    for (; used < noteChanges.size() && noteChanges[used].frame < start + static_cast<uint32_t>(count); ++used) {
        const NoteChange& change = noteChanges[used];
        const int32_t     at = static_cast<int32_t>(change.frame - start);
        fillNotes(p, start, from, at, notes);
        if (change.state.gateOpen != notes.gateOpen)
            p.tellAt(at, PlayerHost::Pin::pinGate, host::pinStatusRunning);
        if (semitones(change.state) != semitones(notes))
            p.tellAt(at, PlayerHost::Pin::pinPitch, host::pinStatusRunning);
        notes = change.state;
        from = at;
    }
    fillNotes(p, start, from, count, notes);
    noteChanges.erase(noteChanges.begin(), noteChanges.begin() + static_cast<ptrdiff_t>(used));
    notesNow = notes;
    toldGateOpen = notes.gateOpen;
    toldSemitones = semitones(notes);

    p.run(count);

    for (const auto& [port, pin] :
         {std::pair{portOutputL, PlayerHost::Pin::pinOutputL}, std::pair{portOutputR, PlayerHost::Pin::pinOutputR}})
        if (auto* const out = static_cast<float*>(ports[port]))
            std::copy(p.buffer(pin), p.buffer(pin) + count, out + start);
    if (auto* const out = static_cast<float*>(ports[portFilePosOut]))
        *out = p.buffer(PlayerHost::Pin::pinFilePosOut)[count - 1];
    // Play Length's volts read as milliseconds.
    if (auto* const out = static_cast<float*>(ports[portPlayLength]))
        *out = static_cast<float>(p.buffer(PlayerHost::Pin::pinPlayLength)[count - 1] * 10.0);
}

// The twelve inputs in pin order, each told when the player has not heard its present status or
// choice: Gate and Pitch change from sample to sample (the keyboard may move them), a CV input
// when connected; an input left unconnected holds its default.
void TapedeckPlugin::tellInputs(PlayerHost& p, const NoteState& notes) const
{
    constexpr Port choicePorts[] = {portDirection, portRepeat, portUseFileLoop, portRewindMode, portGateMode};
    constexpr Port cvPorts[] = {portGate, portRewind, portFilePos, portStartAdj, portEndAdj, portPitch};
    int32_t        cv = 0;
    for (int32_t index = 0; index < PlayerHost::inputCount; ++index) {
        const auto pin = static_cast<PlayerHost::Pin>(index);
        if (pin == PlayerHost::Pin::pinWaveFile)
            continue;
        if (pin >= PlayerHost::Pin::pinDirection) {
            const int16_t choice = choiceOf(choicePorts[pin - PlayerHost::Pin::pinDirection], pin);
            if (p.toldStatus(pin) == PlayerHost::neverTold || p.toldChoice(pin) != choice)
                p.chooseAt(0, pin, choice);
            continue;
        }
        const Port    port = cvPorts[cv++];
        const bool    keyed = pin == PlayerHost::Pin::pinGate || pin == PlayerHost::Pin::pinPitch;
        const int32_t status = keyed || ports[port] ? host::pinStatusRunning : host::pinStatusChanged;
        const bool    moved = (pin == PlayerHost::Pin::pinGate && notes.gateOpen != toldGateOpen) ||
                           (pin == PlayerHost::Pin::pinPitch && semitones(notes) != toldSemitones);
        if (p.toldStatus(pin) != status || moved)
            p.tellAt(0, pin, status);
    }
}

// Gate is open while a note sounds and follows its CV input otherwise; Pitch is its CV input
// moved by the last note's distance from the root note. Pitch counts in volts, one an octave, so
// a semitone is 1/12 V; a pin value of 1.0 is 10 V.
void TapedeckPlugin::fillNotes(PlayerHost& p, uint32_t start, int32_t from, int32_t to, const NoteState& notes) const
{
    float* const gate = p.buffer(PlayerHost::Pin::pinGate);
    float* const pitch = p.buffer(PlayerHost::Pin::pinPitch);
    const double shiftVolts = semitones(notes) / 12.0;
    for (int32_t k = from; k < to; ++k) {
        const uint32_t frame = start + static_cast<uint32_t>(k);
        gate[k] = notes.gateOpen ? 1.0f : cvAt(portGate, frame, PlayerHost::Pin::pinGate);
        pitch[k] = static_cast<float>((cvAt(portPitch, frame, PlayerHost::Pin::pinPitch) * 10.0 + shiftVolts) / 10.0);
    }
}

void TapedeckPlugin::silence(uint32_t from, uint32_t to)
{
    for (Port port : {portOutputL, portOutputR})
        if (auto* const out = static_cast<float*>(ports[port]))
            std::fill(out + from, out + to, 0.0f);
    for (Port port : {portFilePosOut, portPlayLength})
        if (auto* const out = static_cast<float*>(ports[port]))
            *out = 0.0f;
}

float TapedeckPlugin::cvAt(Port port, uint32_t frame, PlayerHost::Pin pin) const
{
    const auto* const in = static_cast<const float*>(ports[port]);
    return in ? in[frame] : player->defaultValue(pin);
}

// A choice control's value as the player's index: rounded, and held to the choices there are.
int16_t TapedeckPlugin::choiceOf(Port port, PlayerHost::Pin pin) const
{
    const auto* const control = static_cast<const float*>(ports[port]);
    if (!control || std::isnan(*control))
        return player->defaultChoice(pin);
    const float highest = static_cast<float>(player->choiceCount(pin) - 1);
    return static_cast<int16_t>(std::lround(std::clamp(*control, 0.0f, highest)));
}

int32_t TapedeckPlugin::rootNote() const
{
    const auto* const control = static_cast<const float*>(ports[portRootNote]);
    if (!control || std::isnan(*control))
        return defaultRootNote;
    return static_cast<int32_t>(std::lround(std::clamp(*control, 0.0f, 127.0f)));
}

// With a worker the file loads on the worker's thread, which takes the player while it loads; a
// host without one (an offline host) has it loaded here, on the thread that runs the plug-in.
void TapedeckPlugin::requestFile(std::unique_lock<std::mutex>& lock, const char* path, uint32_t size)
{
    if (schedule) {
        if (lock.owns_lock())
            lock.unlock();
        schedule->schedule_work(schedule->handle, size, path);
        lock.try_lock();
        return;
    }
    if (!lock.owns_lock())
        lock.lock();
    const std::string name(path, size - 1);
    loadFile(name, loadImage(name));
    setReportedFile(path, size);
}

// Off the audio thread, without moduleLock: the file read whole into memory, or found there.
FileImageRegistry::Load TapedeckPlugin::loadImage(const std::string& path) const
{
    if (path.empty())
        return FileImageRegistry::Load{nullptr, platform::WholeFileResult::openFailed, 0};
    return FileImageRegistry::shared().acquire(path, imageLimit);
}

// With moduleLock held: the player, when there is one, opens the file's image before this
// returns. Answers the image held before, which the caller lets go of once it has let go of the
// lock.
std::shared_ptr<const FileImage> TapedeckPlugin::loadFile(const std::string& path, FileImageRegistry::Load load)
{
    fileName = path;
    {
        const std::lock_guard<std::mutex> lock(savedLock);
        savedFile = path;
    }
    std::swap(image, load);
    if (player) {
        player->setFileName(fileName);
        reportProblems();
    }
    return std::move(load.image);
}

// The player plays silence for a file it cannot play and says nothing; the host's log hears why.
void TapedeckPlugin::reportProblems()
{
    if (fileName.empty())
        return;
    if (logImageRefusal(logger, fileName, image, imageLimit))
        return;
    if (!player->fileNameFitted()) {
        lv2_log_error(&logger, "tapedeck: the file name is too long for the player; playing silence: %s\n",
                      fileName.c_str());
        return;
    }
    switch (checkFile(fileName, rate)) {
    case FileVerdict::missing:
        lv2_log_error(&logger, "tapedeck: cannot open %s; playing silence\n", fileName.c_str());
        break;
    case FileVerdict::unplayable:
        lv2_log_error(&logger,
                      "tapedeck: %s is no WAVE file the player can play (16- or 24-bit PCM, mono or stereo, "
                      "two frames or more); playing silence\n",
                      fileName.c_str());
        break;
    case FileVerdict::playable:
        break;
    }
}

void TapedeckPlugin::setReportedFile(const char* path, uint32_t size)
{
    reportedLength = static_cast<uint32_t>(strnlen(path, std::min<size_t>(size, maxReportedPath - 1)));
    std::memcpy(reportedFile.data(), path, reportedLength);
    reportedFile[reportedLength] = '\0';
    reportPending = true;
}

// On the worker's thread: the path of a patch:Set or of a restore, read into memory while the
// player plays on, then opened under moduleLock; the image it replaces is let go here, once the
// player has let go of it. The response tells the audio thread which file it now plays.
LV2_Worker_Status TapedeckPlugin::work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                                       uint32_t size, const void* data)
{
    const auto* const                text = static_cast<const char*>(data);
    const std::string                path(text, strnlen(text, size));
    FileImageRegistry::Load          load = loadImage(path);
    std::shared_ptr<const FileImage> replaced;
    {
        const std::lock_guard<std::mutex> lock(moduleLock);
        replaced = loadFile(path, std::move(load));
    }
    replaced.reset();
    return respond(handle, static_cast<uint32_t>(path.size() + 1), path.c_str());
}

// On the audio thread: the file is announced on the notify port at the start of the next block.
LV2_Worker_Status TapedeckPlugin::workResponse(uint32_t size, const void* data)
{
    setReportedFile(static_cast<const char*>(data), size);
    return LV2_WORKER_SUCCESS;
}

// The file as an atom:Path, mapped to the host's abstract path when the host offers it. No file,
// nothing stored.
LV2_State_Status TapedeckPlugin::save(LV2_State_Store_Function store, LV2_State_Handle handle,
                                      const LV2_Feature* const* features)
{
    std::string file;
    {
        const std::lock_guard<std::mutex> lock(savedLock);
        file = savedFile;
    }
    if (file.empty())
        return LV2_STATE_SUCCESS;
    const auto* const mapPath = static_cast<const LV2_State_Map_Path*>(lv2_features_data(features, LV2_STATE__mapPath));
    const auto* const freePath =
        static_cast<const LV2_State_Free_Path*>(lv2_features_data(features, LV2_STATE__freePath));
    char* const            abstract = mapPath ? mapPath->abstract_path(mapPath->handle, file.c_str()) : nullptr;
    const char* const      value = abstract ? abstract : file.c_str();
    const LV2_State_Status status = store(handle, uris.fileParameter, value, std::strlen(value) + 1, uris.atomPath,
                                          LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    if (abstract)
        releasePath(freePath, abstract);
    return status;
}

// A state without a file clears it. Given a worker, the load goes to it, so that a restore may
// come while the audio thread runs; without one the host has stopped running the plug-in and the
// file loads here.
LV2_State_Status TapedeckPlugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                         const LV2_Feature* const* features)
{
    size_t      size = 0;
    uint32_t    type = 0;
    uint32_t    flags = 0;
    const void* value = retrieve(handle, uris.fileParameter, &size, &type, &flags);
    std::string path;
    if (value && type == uris.atomPath && size > 0) {
        const auto* const stored = static_cast<const char*>(value);
        path.assign(stored, strnlen(stored, size));
        const auto* const mapPath =
            static_cast<const LV2_State_Map_Path*>(lv2_features_data(features, LV2_STATE__mapPath));
        if (char* const absolute = mapPath ? mapPath->absolute_path(mapPath->handle, path.c_str()) : nullptr) {
            path = absolute;
            releasePath(static_cast<const LV2_State_Free_Path*>(lv2_features_data(features, LV2_STATE__freePath)),
                        absolute);
        }
    }
    const auto* const worker =
        static_cast<const LV2_Worker_Schedule*>(lv2_features_data(features, LV2_WORKER__schedule));
    if (worker) {
        worker->schedule_work(worker->handle, static_cast<uint32_t>(path.size() + 1), path.c_str());
        return LV2_STATE_SUCCESS;
    }
    FileImageRegistry::Load           load = loadImage(path);
    const std::lock_guard<std::mutex> lock(moduleLock);
    loadFile(path, std::move(load));
    setReportedFile(path.c_str(), static_cast<uint32_t>(path.size() + 1));
    return LV2_STATE_SUCCESS;
}

}  // namespace lv2
