// tapedeck as an LV2 plug-in: up to sixteen voices, each a player module driven through its own
// binding by PlayerHost, played by a MIDI keyboard, with LV2's ports, the file as a patch
// parameter, its status as a readable one, its state and a worker around them. Two editions: the
// keyboard's, whose settings are controls, and one with CV inputs beside them, each added to its
// control.
//
// One thread at a time inside the players. Every use of the players and of what they were told is
// made under `moduleLock`: the audio thread only tries it and plays silence for a block it cannot
// have, so it never waits; the worker, activation and a restore take it and
// wait. Loading a file happens inside the players (their file pin's change), so the worker holds
// the lock while they open it, and the audio thread plays silence meanwhile. The worker reads the
// file whole into memory before it takes the lock; the players then read only that image, so no
// file call is made on the audio thread. Saving reads a copy of the file name under a lock of its
// own, which the audio thread never takes. Every
// voice's player is made at activation, so that the audio thread never makes one.
#pragma once

#include "lv2/tapedeck/FileCheck.h"
#include "lv2/tapedeck/FileImageLimit.h"
#include "lv2/tapedeck/FileImageRegistry.h"
#include "lv2/tapedeck/Keyboard.h"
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
    enum class Edition { keyboard, cv };

    // The ports, in the order tapedeck.ttl numbers them; the CV edition's CV inputs come last.
    enum Port : uint32_t {
        portOutputL = 0,
        portOutputR = 1,
        portFilePos = 2,  // File Pos, Start Adj and End Adj, in the player's pin order
        portStartAdj = 3,
        portEndAdj = 4,
        portPitch = 5,      // semitones
        portDirection = 6,  // the five choices, 6 to 10, in the player's pin order
        portRepeat = 7,
        portUseFileLoop = 8,
        portRewindMode = 9,
        portGateMode = 10,
        portRootNote = 11,
        portRetrigger = 12,
        portVoices = 13,
        portAttack = 14,
        portRelease = 15,
        portVelocity = 16,
        portBendRange = 17,
        portChannel = 18,
        portFilePosOut = 19,
        portPlayLength = 20,
        portControl = 21,
        portNotify = 22,
        keyboardPortCount = 23,
        portGateCv = 23,  // the CV edition's inputs, Gate to Pitch in the player's pin order
        portRewindCv = 24,
        portFilePosCv = 25,
        portStartAdjCv = 26,
        portEndAdjCv = 27,
        portPitchCv = 28,
        portCount = 29,
    };

    // Null when the host lacks urid:map; the reason goes to the host's log.
    static TapedeckPlugin* create(double sampleRate, const LV2_Feature* const* features,
                                  Edition edition = Edition::keyboard);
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
    static constexpr size_t maxReportedPath = 4096;
    static constexpr size_t cvVoice = 0;           // the CV edition's: Gate CV and Rewind CV play it
    static constexpr double handOverMs = 2.0;      // a note handed over fades out in this, or its release
    static constexpr size_t maxReportedStatus = 1024;

    TapedeckPlugin(double sampleRate, int32_t capacity, Edition edition, LV2_URID_Map* map,
                   const LV2_Log_Logger& logger, const LV2_Worker_Schedule* schedule);

    void takeMidi(std::unique_lock<std::mutex>& lock, uint32_t& frame, uint32_t at, const LV2_Atom& body);
    void play(std::unique_lock<std::mutex>& lock, uint32_t from, uint32_t to);
    void playPiece(uint32_t start, int32_t count);
    void noticeGateCv(uint32_t start, int32_t count);
    void fillInputs(uint32_t start, int32_t count);
    void silence(uint32_t from, uint32_t to);
    void readSettings();
    void requestFile(std::unique_lock<std::mutex>& lock, const char* path, uint32_t size);
    FileImageRegistry::Load loadImage(const std::string& path) const;
    std::string             loadFile(const std::string& path, FileImageRegistry::Load& load);
    std::string             tellPlayersFile();
    std::string             reportProblems();
    void                    setReported(const char* path, uint32_t pathSize, const char* status, uint32_t statusSize);
    float                   control(Port port, float fallback) const;
    const float*            cv(Port port) const;
    int16_t                 choiceOf(Port port, PlayerHost::Pin pin) const;

    const double                 rate;
    const int32_t                capacity;
    const Edition                edition;
    LV2_Log_Logger               logger;
    const LV2_Worker_Schedule*   schedule;  // null when the host has no worker
    const TapedeckUris           uris;
    LV2_Atom_Forge               forge;
    std::array<void*, portCount> ports{};

    std::mutex              moduleLock;
    Keyboard::Voices        voices;    // attached while active
    std::string             fileName;  // the file the players are told of, and told again when activated
    FileImageRegistry::Load image;     // fileName's, held until another file replaces it or cleanup
    int64_t                 imageLimit = defaultFileImageLimit;

    std::mutex  savedLock;
    std::string savedFile;  // fileName, for save

    // The audio thread's own.
    Keyboard                            keyboard;
    Keyboard::Settings                  settings;
    VoiceInputs                         inputs{};
    std::vector<float>                  zeros, discarded, positionValues[3];  // per sample of a piece
    std::vector<double>                 pitchVolts;
    std::array<char, maxReportedPath>   reportedFile{};  // the file, for patch:Get and announcements
    uint32_t                            reportedLength = 0;
    std::array<char, maxReportedStatus> reportedStatus{};
    uint32_t                            reportedStatusLength = 0;
    bool                                reportPending = false;
    int64_t                             latestNoteFrame = -1;  // in this block; -1 before it
    bool                                gateCvLatest = false;  // Gate CV rose after the latest note
    float                               lastGateCv = 0.0f;
};

}  // namespace lv2
