// tapedeck as an LV2 plug-in: the player module driven through its own binding by PlayerHost,
// with LV2's ports, a MIDI keyboard, the file as a patch parameter, its state and a worker around it.
//
// One thread at a time inside the player. Every use of the player and of what it was told is
// made under `moduleLock`: the audio thread only tries it and plays silence for a block it cannot
// have, so it never waits; the worker, activation and a restore without a worker take it and
// wait. Loading a file happens inside the player (its file pin's change), so the worker holds the
// lock while the player opens it, and the audio thread plays silence meanwhile. The worker reads
// the file whole into memory before it takes the lock; the player then reads only that image, so
// no file call is made on the audio thread. Saving reads a copy of the file name under a lock of
// its own, which the audio thread never takes.
#pragma once

#include "lv2/tapedeck/FileImageLimit.h"
#include "lv2/tapedeck/FileImageRegistry.h"
#include "lv2/tapedeck/NoteGate.h"
#include "lv2/tapedeck/PlayerHost.h"
#include "lv2/tapedeck/TapedeckUris.h"

#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lv2 {

class TapedeckPlugin {
public:
    // The ports, in the order tapedeck.ttl numbers them.
    enum Port : uint32_t {
        portOutputL = 0,
        portOutputR = 1,
        portGate = 2,  // the six CV inputs, 2 to 7, in the player's pin order
        portRewind = 3,
        portFilePos = 4,
        portStartAdj = 5,
        portEndAdj = 6,
        portPitch = 7,
        portDirection = 8,  // the five choices, 8 to 12, in the player's pin order
        portRepeat = 9,
        portUseFileLoop = 10,
        portRewindMode = 11,
        portGateMode = 12,
        portRootNote = 13,
        portFilePosOut = 14,
        portPlayLength = 15,
        portControl = 16,
        portNotify = 17,
        portCount = 18,
    };

    // Null when the host lacks urid:map; the reason goes to the host's log.
    static TapedeckPlugin* create(double sampleRate, const LV2_Feature* const* features);
    ~TapedeckPlugin();

    // The LV2 operations, each called when the plug-in interface says (Descriptor.cpp and
    // common/PluginEntries.h).
    void              connect(uint32_t port, void* data);
    void              activate();
    void              deactivate();
    void              run(uint32_t sampleCount);
    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, uint32_t size,
                           const void* data);
    LV2_Worker_Status workResponse(uint32_t size, const void* data);
    LV2_State_Status  save(LV2_State_Store_Function store, LV2_State_Handle handle, const LV2_Feature* const* features);
    LV2_State_Status  restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                              const LV2_Feature* const* features);

private:
    // The keyboard's part of Gate and Pitch from a sample on.
    struct NoteState {
        bool    gateOpen = false;
        int32_t note = -1;  // the last note played, or -1 before any
    };
    struct NoteChange {
        uint32_t  frame;
        NoteState state;
    };
    // Note changes one piece of a block can carry: each may tell Gate and Pitch, on top of the
    // twelve inputs told at the block's start.
    static constexpr size_t maxNoteChanges = 32;
    static_assert(2 * maxNoteChanges + PlayerHost::inputCount <= PlayerHost::maxChanges);
    static constexpr size_t maxReportedPath = 4096;

    TapedeckPlugin(double sampleRate, int32_t capacity, LV2_URID_Map* map, const LV2_Log_Logger& logger,
                   const LV2_Worker_Schedule* schedule);

    void    play(std::unique_lock<std::mutex>& lock, uint32_t from, uint32_t to);
    void    playBlock(uint32_t start, int32_t count);
    void    tellInputs(PlayerHost& player, const NoteState& notes) const;
    void    fillNotes(PlayerHost& player, uint32_t start, int32_t from, int32_t to, const NoteState& notes) const;
    void    silence(uint32_t from, uint32_t to);
    void    requestFile(std::unique_lock<std::mutex>& lock, const char* path, uint32_t size);
    void    reportProblems();
    void    setReportedFile(const char* path, uint32_t size);
    float   cvAt(Port port, uint32_t frame, PlayerHost::Pin pin) const;
    int16_t choiceOf(Port port, PlayerHost::Pin pin) const;
    int32_t rootNote() const;
    int32_t semitones(const NoteState& notes) const { return notes.note >= 0 ? notes.note - root : 0; }

    FileImageRegistry::Load          loadImage(const std::string& path) const;
    std::shared_ptr<const FileImage> loadFile(const std::string& path, FileImageRegistry::Load load);

    const double                 rate;
    const int32_t                capacity;
    LV2_Log_Logger               logger;
    const LV2_Worker_Schedule*   schedule;  // null when the host has no worker
    const TapedeckUris           uris;
    LV2_Atom_Forge               forge;
    std::array<void*, portCount> ports{};

    std::mutex                  moduleLock;
    std::unique_ptr<PlayerHost> player;    // while active
    std::string                 fileName;  // the file the player is told of, and told again when activated
    FileImageRegistry::Load     image;     // fileName's, held until another file replaces it or cleanup
    int64_t                     imageLimit = defaultFileImageLimit;

    std::mutex  savedLock;
    std::string savedFile;  // fileName, for save

    // The audio thread's own.
    NoteGate                          keyboard;
    NoteState                         notesNow;              // where the block being played stands
    bool                              toldGateOpen = false;  // what the player last heard of them
    int32_t                           toldSemitones = 0;
    std::vector<NoteChange>           noteChanges;
    int32_t                           root = 60;
    std::array<char, maxReportedPath> reportedFile{};  // the file, for patch:Get and announcements
    uint32_t                          reportedLength = 0;
    bool                              reportPending = false;
};

}  // namespace lv2
