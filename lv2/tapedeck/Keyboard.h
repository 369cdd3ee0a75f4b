// A MIDI keyboard played into the sampler's voices. With Retrigger every note takes a voice of its
// own, a silent one, or the oldest when all of them sound, and plays from the start of the range.
// With Legato it plays as a monophonic instrument in the first voice: a note on opens
// the gate at the note's pitch and that note's note off closes it; a note played while another is
// held moves the pitch without closing the gate, so the player neither stops nor starts again.
// The sustain pedal holds every note let go while it is down, pitch bend moves every voice, and
// the all-notes-off and all-sound-off controllers end them (with their release, and at once).
#pragma once

#include "lv2/tapedeck/Voice.h"

#include <array>
#include <cstdint>

namespace lv2 {

class Keyboard {
public:
    static constexpr size_t maxVoices = 16;
    using Voices = std::array<Voice, maxVoices>;

    struct Settings {
        bool    retrigger = true;
        int32_t voices = 8;            // of maxVoices that notes may take
        float   velocityDepth = 1.0f;  // 0: every note at full level; 1: level velocity / 127
        int32_t channel = 0;           // 1 to 16, or 0 for every channel
    };

    // True for a message the settings let through that moves every voice's pitch: the caller plays
    // the block up to its frame first.
    static bool bendsPitch(const uint8_t* message, uint32_t size, const Settings& settings);

    // Takes one MIDI message at a frame of the block; messages on other channels, and those that
    // are not notes, the sustain pedal, pitch bend or the two controllers, change nothing. A note
    // on with velocity 0 is a note off. Each voice must have room for one change.
    void take(const uint8_t* message, uint32_t size, uint32_t frame, const Settings& settings, Voices& voices);

    // The bend wheel's place, -1 to 1.
    double bend() const { return wheel; }
    // The voice of the latest note, whose outputs the plug-in reports and which takes the CV.
    size_t latestVoice() const { return latest; }

    void reset();

private:
    void   noteOn(int32_t note, float level, uint32_t frame, const Settings& settings, Voices& voices);
    void   noteOff(int32_t note, uint32_t frame, const Settings& settings, Voices& voices);
    void   pedal(bool down, uint32_t frame, Voices& voices);
    void   endAll(Voice::Action action, uint32_t frame, Voices& voices);
    size_t freeVoice(const Settings& settings, const Voices& voices) const;

    std::array<bool, maxVoices> sustained{};  // let go while the pedal was down
    bool                        pedalDown = false;
    int32_t                     monoNote = -1;  // Legato: the note holding the gate open
    double                      wheel = 0.0;
    uint64_t                    started = 0;
    size_t                      latest = 0;
};

}  // namespace lv2
