// One voice of the sampler: a player instance of its own, the note it plays, its level from the
// note's velocity and its envelope. The keyboard hands it changes at frames of the block; a piece
// of the block then plays with each change from its sample on: Gate open while the note sounds,
// a Rewind step at a note that plays from the start, Pitch moved by the note's distance from the
// root, every output sample scaled by the envelope and the level.
//
// Not thread-safe: the audio thread's, like the player it drives.
#pragma once

#include "lv2/tapedeck/Envelope.h"
#include "lv2/tapedeck/PlayerHost.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace lv2 {

// What every voice plays from over one piece, sample by sample, and how the player hears it.
struct VoiceInputs {
    const float*  gateCv;  // the Gate and Rewind CV inputs, for the voice of the latest note
    const float*  rewindCv;
    const float*  positions[3];     // File Pos, Start Adj, End Adj
    bool          positionsSteady;  // each the same on every sample
    const double* pitchVolts;       // before the note: 5 V plays the file at its own speed
    bool          pitchSteady;      // the same volts on every sample
    int32_t       positionStatus;   // running while CV moves them, else changed
    int32_t       rewindStatus;
    int16_t       choices[5];  // Direction to Gate Mode
    double        semitones;   // the pitch control and the bend, added to every note
    int32_t       root;
    bool          gateModeOnOff;
};

class Voice {
public:
    enum class Action : uint8_t {
        start,    // the note sounds from the start of the range, the envelope rising from silence
        open,     // the note sounds from where play stands, the envelope rising from its level
        glide,    // the sounding note moves to another pitch
        release,  // the note ends: the envelope falls, and Gate closes when it is silent
        cut,      // silent at once
    };
    static constexpr size_t maxChanges = 32;  // changes one piece takes
    // Each change starts at most two runs (a start's first sample stands alone), and each run
    // tells the player at most three things; the settings come on top.
    static_assert(3 * (2 * maxChanges + 1) + PlayerHost::inputCount <= PlayerHost::maxChanges);

    void        attach(std::unique_ptr<PlayerHost> instance);
    void        detach() { player.reset(); }
    bool        attached() const { return player != nullptr; }
    PlayerHost& instance() { return *player; }

    // The changes of the piece to come, in frame order; false when the piece has no room left.
    bool push(uint32_t frame, Action action, int32_t note = -1, float level = 1.0f);
    bool full() const { return changeCount == maxChanges; }

    // What the keyboard knows of the voice once its changes are played.
    bool     keyHeld() const { return keyDown; }
    int32_t  note() const { return heldNote; }
    uint64_t startedAt() const { return order; }
    void     setStartedAt(uint64_t count) { order = count; }
    bool     busy() const { return keyDown || changeCount > 0 || sounding; }

    void setEnvelopeTimes(double riseSamples, double fallSamples) { envelope.setTimes(riseSamples, fallSamples); }

    // Plays frames [start, start + count) of the block into the player, counting their changes,
    // and adds (or, with `first`, writes) its output times its gain to `left` and `right`.
    void play(const VoiceInputs& in, bool takesCv, uint32_t start, int32_t count, float* left, float* right,
              bool first);

    // Takes the changes of a piece that is not played (while the players load a file), so that
    // no note is left sounding.
    void skip(bool gateModeOnOff);

    // Outputs of the player after the last piece, at its last sample.
    float filePosition() const { return lastFilePos; }
    float playLength() const { return lastPlayLength; }

    void reset();

private:
    struct Change {
        uint32_t frame;
        Action   action;
        int32_t  note;
        float    level;
    };

    void apply(const Change& change, bool gateModeOnOff);
    // What one input buffer of the player holds from its start: a single value over `count`
    // samples, so that a steady input is not written again; count 0 when it holds other samples.
    struct Held {
        float   value = 0.0f;
        int32_t count = 0;
    };
    enum HeldInput : size_t { heldGate, heldRewind, heldPitch, heldFilePos, heldStartAdj, heldEndAdj, heldCount };

    void    fill(HeldInput input, PlayerHost::Pin pin, int32_t from, int32_t to, float value);
    void    tellSettings(const VoiceInputs& in);
    void    spreadSteadyGain(int32_t from);
    double  shiftOf(const VoiceInputs& in) const;
    int32_t playRun(const VoiceInputs& in, bool takesCv, int32_t from, int32_t end, double shift);

    std::unique_ptr<PlayerHost>    player;
    Envelope                       envelope;
    std::array<Change, maxChanges> changes{};
    size_t                         changeCount = 0;
    std::vector<float>             gains;  // per sample of a piece, the envelope times the level
    std::array<Held, heldCount>    held{};
    bool                           steadyGain = true;  // every sample of the piece so far at gains[0]
    // As the keyboard sees it, changes included.
    bool     keyDown = false;
    int32_t  heldNote = -1;
    uint64_t order = 0;
    // As played, up to the present sample.
    int32_t              playedNote = -1;
    float                level = 1.0f;
    bool                 gateOpen = false;
    bool                 rewinding = false;
    bool                 reopening = false;  // a start while Gate is open: Gate closes for one sample first
    bool                 sounding = false;   // the envelope or the player has more to give
    bool                 toldGate = false;
    double               toldShift = 0.0;
    std::array<float, 3> toldPositions{};
    float                lastFilePos = 0.0f;
    float                lastPlayLength = 0.0f;
};

}  // namespace lv2
