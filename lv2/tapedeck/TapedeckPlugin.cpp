#include "lv2/tapedeck/TapedeckPlugin.h"

#include "lv2/common/DefaultFloatEnvironment.h"
#include "lv2/tapedeck/FileImageMessages.h"
#include "lv2/tapedeck/FileMessages.h"
#include "tapedeck/FilePlayerModule.h"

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

TapedeckPlugin* TapedeckPlugin::create(double sampleRate, const LV2_Feature* const* features, Edition edition)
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
        new (std::nothrow) TapedeckPlugin(sampleRate, capacityFrom(options, map), edition, map, logger, schedule);
    if (plugin)
        plugin->imageLimit = fileImageLimit(options, map);
    return plugin;
}

TapedeckPlugin::TapedeckPlugin(double sampleRate, int32_t capacity_, Edition edition_, LV2_URID_Map* map,
                               const LV2_Log_Logger& logger_, const LV2_Worker_Schedule* schedule_)
    : rate(sampleRate), capacity(capacity_), edition(edition_), logger(logger_), schedule(schedule_), uris(map)
{
    lv2_atom_forge_init(&forge, map);
    const size_t samples = static_cast<size_t>(capacity);
    zeros.assign(samples, 0.0f);
    discarded.assign(samples, 0.0f);
    for (std::vector<float>& values : positionValues)
        values.assign(samples, 0.0f);
    pitchVolts.assign(samples, 0.0);
}

TapedeckPlugin::~TapedeckPlugin()
{
    const std::lock_guard<std::mutex> lock(moduleLock);
    for (Voice& voice : voices)
        voice.detach();
}

void TapedeckPlugin::connect(uint32_t port, void* data)
{
    if (port < (edition == Edition::cv ? portCount : keyboardPortCount))
        ports[port] = data;
}

// Fresh players for every activation, one per voice, told of the file at once: loading it here
// keeps the file out of the audio thread.
void TapedeckPlugin::activate()
{
    const std::lock_guard<std::mutex> lock(moduleLock);
    for (Voice& voice : voices) {
        std::unique_ptr<PlayerHost> player = PlayerHost::open(rate, capacity);
        if (!player)
            break;
        voice.attach(std::move(player));
    }
    if (!voices[0].attached())
        lv2_log_error(&logger, "tapedeck: the player made no instance; playing silence\n");
    else if (!fileName.empty()) {
        const std::string status = tellPlayersFile();
        setReported(fileName.c_str(), static_cast<uint32_t>(fileName.size() + 1), status.c_str(),
                    static_cast<uint32_t>(status.size() + 1));
    }
    keyboard.reset();
    gateCvLatest = false;
    lastGateCv = 0.0f;
}

void TapedeckPlugin::deactivate()
{
    const std::lock_guard<std::mutex> lock(moduleLock);
    for (Voice& voice : voices)
        voice.detach();
}

// The control port's events in time order: MIDI goes to the keyboard, which hands the voices their
// changes at the event's frame; a patch:Set of the file goes to the worker with the block played up
// to its frame; a patch:Get is answered on the notify port.
void TapedeckPlugin::run(uint32_t sampleCount)
{
    // The voices' own arithmetic (pitch, envelope) as the players', whatever the host's settings.
    const DefaultFloatEnvironment environment;
    auto* const                   notify = static_cast<LV2_Atom_Sequence*>(ports[portNotify]);
    LV2_Atom_Forge_Frame          sequence;
    if (notify) {
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(notify), notify->atom.size);
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        if (reportPending) {
            writeFileSet(&forge, uris, 0, reportedFile.data(), reportedLength);
            writeStatusSet(&forge, uris, 0, reportedStatus.data(), reportedStatusLength);
        }
    }
    reportPending = false;

    std::unique_lock<std::mutex> lock(moduleLock, std::try_to_lock);
    if (voices[0].attached())
        readSettings();
    latestNoteFrame = -1;
    uint32_t frame = 0;
    if (const auto* control = static_cast<const LV2_Atom_Sequence*>(ports[portControl])) {
        LV2_ATOM_SEQUENCE_FOREACH(control, event)
        {
            const uint32_t at = static_cast<uint32_t>(std::clamp<int64_t>(event->time.frames, frame, sampleCount));
            if (event->body.type == uris.midiEvent) {
                takeMidi(lock, frame, at, event->body);
            } else if (lv2_atom_forge_is_object_type(&forge, event->body.type)) {
                const auto* const message = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
                uint32_t          size = 0;
                if (const char* const path = fileSetPath(uris, message, &size)) {
                    play(lock, frame, at);
                    frame = at;
                    requestFile(lock, path, size);
                } else if (notify && isGetOf(uris, message, uris.fileParameter)) {
                    writeFileSet(&forge, uris, at, reportedFile.data(), reportedLength);
                }
                if (notify && isGetOf(uris, message, uris.statusParameter)) {
                    writeStatusSet(&forge, uris, at, reportedStatus.data(), reportedStatusLength);
                }
            }
        }
    }
    play(lock, frame, sampleCount);
    if (notify)
        lv2_atom_forge_pop(&forge, &sequence);
}

// A MIDI event at frame `at`: the block is played up to it first when it bends every voice, or
// when a voice has no room left for a change.
void TapedeckPlugin::takeMidi(std::unique_lock<std::mutex>& lock, uint32_t& frame, uint32_t at, const LV2_Atom& body)
{
    if (!voices[0].attached())
        return;
    const auto* const message = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&body));
    bool              flush = Keyboard::bendsPitch(message, body.size, settings);
    for (const Voice& voice : voices)
        flush = flush || voice.full();
    if (flush) {
        play(lock, frame, at);
        frame = at;
    }
    const size_t before = keyboard.notesStarted();
    keyboard.take(message, body.size, at, settings, voices);
    if (keyboard.notesStarted() != before) {
        latestNoteFrame = at;
        gateCvLatest = false;
    }
}

// The controls, read once a block. The keyboard and the voices' changes are the audio thread's
// own, and what they read of the players (their choices) never changes, so neither needs the lock.
void TapedeckPlugin::readSettings()
{
    settings.retrigger = control(portRetrigger, 1.0f) >= 0.5f;
    settings.voices = static_cast<int32_t>(std::lround(std::clamp(control(portVoices, 8.0f), 1.0f, 16.0f)));
    settings.velocityDepth = std::clamp(control(portVelocity, 100.0f), 0.0f, 100.0f) / 100.0f;
    settings.channel = static_cast<int32_t>(std::lround(std::clamp(control(portChannel, 0.0f), 0.0f, 16.0f)));
    settings.firstVoice = edition == Edition::cv ? cvVoice + 1 : 0;
    const double millisecond = rate / 1000.0;
    const double release = std::max(0.0f, control(portRelease, 5.0f)) * millisecond;
    for (Voice& voice : voices)
        voice.setEnvelopeTimes(std::max(0.0f, control(portAttack, 2.0f)) * millisecond, release,
                               std::min(handOverMs * millisecond, release));

    constexpr Port choicePorts[] = {portDirection, portRepeat, portUseFileLoop, portRewindMode, portGateMode};
    for (int32_t i = 0; i < 5; ++i)
        inputs.choices[i] = choiceOf(choicePorts[i], static_cast<PlayerHost::Pin>(PlayerHost::Pin::pinDirection + i));
    inputs.gateModeOnOff = inputs.choices[4] == 0;
    inputs.root = static_cast<int32_t>(std::lround(std::clamp(control(portRootNote, 60.0f), 0.0f, 127.0f)));
    const bool positionsMove = cv(portFilePosCv) || cv(portStartAdjCv) || cv(portEndAdjCv);
    inputs.positionStatus = positionsMove ? host::pinStatusRunning : host::pinStatusChanged;
    inputs.rewindStatus = settings.retrigger || cv(portRewindCv) ? host::pinStatusRunning : host::pinStatusChanged;
}

// Frames [from, to) of the block, in pieces the players' buffers hold; silence while another
// thread has the players.
void TapedeckPlugin::play(std::unique_lock<std::mutex>& lock, uint32_t from, uint32_t to)
{
    if (from >= to)
        return;
    if (!lock.owns_lock() || !voices[0].attached()) {
        silence(from, to);
        for (Voice& voice : voices)
            voice.skip(inputs.gateModeOnOff);
        return;
    }
    for (uint32_t start = from; start < to;) {
        const int32_t count = static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(capacity), to - start));
        playPiece(start, count);
        start += static_cast<uint32_t>(count);
    }
}

// One piece for every voice that sounds or has a change to come, their outputs summed; in Legato
// the notes' first voice plays on every piece, as one player does in a patch, and so does the CV
// edition's Gate CV voice.
void TapedeckPlugin::playPiece(uint32_t start, int32_t count)
{
    fillInputs(start, count);
    auto* const  left = static_cast<float*>(ports[portOutputL]);
    auto* const  right = static_cast<float*>(ports[portOutputR]);
    float* const outL = left ? left + start : discarded.data();
    float* const outR = right ? right + start : discarded.data();
    const bool   withCv = edition == Edition::cv;
    bool         first = true;
    for (size_t v = 0; v < voices.size() && voices[v].attached(); ++v) {
        Voice&     voice = voices[v];
        const bool takesCv = withCv && v == cvVoice;
        if (!voice.busy() && !(v == settings.firstVoice && !settings.retrigger) && !takesCv)
            continue;
        voice.play(inputs, takesCv, start, count, outL, outR, first);
        first = false;
    }
    if (first) {
        std::fill(outL, outL + count, 0.0f);
        std::fill(outR, outR + count, 0.0f);
    }
    if (withCv)
        noticeGateCv(start, count);
    const Voice& reported = voices[withCv && gateCvLatest ? cvVoice : keyboard.latestVoice()];
    if (auto* const out = static_cast<float*>(ports[portFilePosOut]))
        *out = reported.filePosition();
    // Play Length's volts read as milliseconds.
    if (auto* const out = static_cast<float*>(ports[portPlayLength]))
        *out = static_cast<float>(reported.playLength() * 10.0);
}

// The control outputs follow what started last: a note, or a step of Gate CV up from 0 at or after
// the frame of this block's latest note.
void TapedeckPlugin::noticeGateCv(uint32_t start, int32_t count)
{
    for (int32_t k = 0; k < count; ++k) {
        const float gate = inputs.gateCv[k];
        if (lastGateCv == 0.0f && gate != 0.0f && static_cast<int64_t>(start) + k >= latestNoteFrame)
            gateCvLatest = true;
        lastGateCv = gate;
    }
}

// What every voice plays from: each control, plus its CV input in the CV edition; the pitch as
// volts before the note, 5 V with no offset.
void TapedeckPlugin::fillInputs(uint32_t start, int32_t count)
{
    const size_t n = static_cast<size_t>(count);
    const Port   positionPorts[] = {portFilePos, portStartAdj, portEndAdj};
    const Port   positionCvs[] = {portFilePosCv, portStartAdjCv, portEndAdjCv};
    const float  positionDefaults[] = {0.0f, 0.0f, 1.0f};
    for (size_t i = 0; i < 3; ++i) {
        const float        value = control(positionPorts[i], positionDefaults[i]);
        const float* const added = cv(positionCvs[i]);
        float* const       out = positionValues[i].data();
        for (size_t k = 0; k < n; ++k)
            out[k] = added ? value + added[start + k] : value;
        inputs.positions[i] = out;
    }
    inputs.positionsSteady = !cv(portFilePosCv) && !cv(portStartAdjCv) && !cv(portEndAdjCv);
    const float* const pitchCv = cv(portPitchCv);
    for (size_t k = 0; k < n; ++k)
        pitchVolts[k] = 5.0 + (pitchCv ? pitchCv[start + k] * 10.0 : 0.0);
    inputs.pitchVolts = pitchVolts.data();
    inputs.pitchSteady = pitchCv == nullptr;
    inputs.semitones = static_cast<double>(control(portPitch, 0.0f)) +
                       keyboard.bend() * static_cast<double>(control(portBendRange, 2.0f));
    const float* const gateCv = cv(portGateCv);
    const float* const rewindCv = cv(portRewindCv);
    inputs.gateCv = gateCv ? gateCv + start : zeros.data();
    inputs.rewindCv = rewindCv ? rewindCv + start : zeros.data();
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

float TapedeckPlugin::control(Port port, float fallback) const
{
    const auto* const value = static_cast<const float*>(ports[port]);
    return value && !std::isnan(*value) ? *value : fallback;
}

// A CV input when this edition has it and the host connected it; null otherwise.
const float* TapedeckPlugin::cv(Port port) const
{
    return edition == Edition::cv ? static_cast<const float*>(ports[port]) : nullptr;
}

// A choice control's value as the player's index: rounded, and held to the choices there are.
int16_t TapedeckPlugin::choiceOf(Port port, PlayerHost::Pin pin) const
{
    PlayerHost&       player = const_cast<Voice&>(voices[0]).instance();
    const auto* const value = static_cast<const float*>(ports[port]);
    if (!value || std::isnan(*value))
        return player.defaultChoice(pin);
    const float highest = static_cast<float>(player.choiceCount(pin) - 1);
    return static_cast<int16_t>(std::lround(std::clamp(*value, 0.0f, highest)));
}

// With a worker the file loads on the worker's thread, which takes the players while it loads; a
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
    const std::string       name(path, size - 1);
    FileImageRegistry::Load load = loadImage(name);
    const std::string       status = loadFile(name, load);
    setReported(path, size, status.c_str(), static_cast<uint32_t>(status.size() + 1));
}

// Off the audio thread, without moduleLock: the file read whole into memory, or found there.
FileImageRegistry::Load TapedeckPlugin::loadImage(const std::string& path) const
{
    if (path.empty())
        return FileImageRegistry::Load{nullptr, platform::WholeFileResult::openFailed, 0};
    return FileImageRegistry::shared().acquire(path, imageLimit);
}

// With moduleLock held: every voice's player, when there are players, opens the file's image
// before this returns. Answers the file's status: why it plays as silence, or empty. `load` is
// left with the image held before, which the caller lets go of once it has let go of the lock.
std::string TapedeckPlugin::loadFile(const std::string& path, FileImageRegistry::Load& load)
{
    fileName = path;
    {
        const std::lock_guard<std::mutex> lock(savedLock);
        savedFile = path;
    }
    std::swap(image, load);
    return voices[0].attached() ? tellPlayersFile() : std::string();
}

// With moduleLock held and players made: each loads fileName. Answers the file's status.
std::string TapedeckPlugin::tellPlayersFile()
{
    for (Voice& voice : voices)
        if (voice.attached())
            voice.instance().setFileName(fileName);
    return reportProblems();
}

// The player plays silence for a file it cannot play and says nothing; the host's log hears why,
// in modhost's words, and so does the status parameter.
std::string TapedeckPlugin::reportProblems()
{
    if (fileName.empty())
        return {};
    std::string status = imageRefusal(fileName, image, imageLimit);
    if (!status.empty()) {
        lv2_log_error(&logger, "tapedeck: %s; playing silence\n", status.c_str());
        return status;
    }
    if (!voices[0].instance().fileNameFitted()) {
        status = "the file name has " + std::to_string(fileName.size()) + " bytes; the player takes at most " +
                 std::to_string(tapedeck::FilePlayerModule::fileNameSize - 1);
        lv2_log_error(&logger, "tapedeck: %s; playing silence: %s\n", status.c_str(), fileName.c_str());
        return status;
    }
    const FileReport report = checkFile(fileName, rate);
    if (!report.refusal.empty()) {
        status = fileName + " " + report.refusal;
        lv2_log_error(&logger, "tapedeck: %s; playing silence\n", status.c_str());
    } else if (!report.note.empty()) {
        lv2_log_warning(&logger, "tapedeck: %s %s\n", fileName.c_str(), report.note.c_str());
    }
    return status;
}

void TapedeckPlugin::setReported(const char* path, uint32_t pathSize, const char* status, uint32_t statusSize)
{
    reportedLength = static_cast<uint32_t>(strnlen(path, std::min<size_t>(pathSize, maxReportedPath - 1)));
    std::memcpy(reportedFile.data(), path, reportedLength);
    reportedFile[reportedLength] = '\0';
    reportedStatusLength = static_cast<uint32_t>(strnlen(status, std::min<size_t>(statusSize, maxReportedStatus - 1)));
    std::memcpy(reportedStatus.data(), status, reportedStatusLength);
    reportedStatus[reportedStatusLength] = '\0';
    reportPending = true;
}

// On the worker's thread: the path of a patch:Set or of a restore, read into memory while the
// players play on, then opened under moduleLock; the image it replaces is let go here, once the
// players have let go of it. The response tells the audio thread which file it now plays and its
// status, one after the other.
LV2_Worker_Status TapedeckPlugin::work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                                       uint32_t size, const void* data)
{
    const auto* const       text = static_cast<const char*>(data);
    const std::string       path(text, strnlen(text, size));
    FileImageRegistry::Load load = loadImage(path);
    std::string             status;
    {
        const std::lock_guard<std::mutex> lock(moduleLock);
        status = loadFile(path, load);
    }
    load = FileImageRegistry::Load{};  // the image replaced, once the players have let go of it
    const std::string response = path + '\0' + status;
    return respond(handle, static_cast<uint32_t>(response.size() + 1), response.c_str());
}

// On the audio thread: the file and its status are announced on the notify port at the start of
// the next block.
LV2_Worker_Status TapedeckPlugin::workResponse(uint32_t size, const void* data)
{
    const auto* const text = static_cast<const char*>(data);
    const uint32_t    pathSize = static_cast<uint32_t>(strnlen(text, size)) + 1;
    const char* const status = pathSize < size ? text + pathSize : "";
    setReported(text, pathSize, status, pathSize < size ? size - pathSize : 1);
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

// A state without a file (a factory preset) leaves the file as it is. The plug-in does not claim a restore safe beside
// run(), so the host has stopped running it and the file loads here, never through a worker: a host that makes its
// state worker only for plug-ins claiming that may still pass one it never runs.
LV2_State_Status TapedeckPlugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                         const LV2_Feature* const* features)
{
    size_t      size = 0;
    uint32_t    type = 0;
    uint32_t    flags = 0;
    const void* value = retrieve(handle, uris.fileParameter, &size, &type, &flags);
    if (!value || type != uris.atomPath || size == 0)
        return LV2_STATE_SUCCESS;
    std::string path;
    {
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
    FileImageRegistry::Load           load = loadImage(path);
    const std::lock_guard<std::mutex> lock(moduleLock);
    const std::string                 status = loadFile(path, load);
    setReported(path.c_str(), static_cast<uint32_t>(path.size() + 1), status.c_str(),
                static_cast<uint32_t>(status.size() + 1));
    return LV2_STATE_SUCCESS;
}

}  // namespace lv2
