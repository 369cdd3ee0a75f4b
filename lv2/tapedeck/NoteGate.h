// A MIDI keyboard played into the player's Gate and Pitch, as a monophonic instrument: a note on
// opens the gate at the note's pitch and that note's note off closes it. The latest note sounds; a note played while
// another is held moves the pitch without closing the gate, so the player neither stops nor starts again. After note
// off the pitch stays at the last note's, so a triggered play runs on at the pitch it was started with.
#pragma once

#include <cstdint>

namespace lv2 {

class NoteGate {
public:
    // Takes one MIDI message; other messages than notes and the all-notes-off controllers change
    // nothing. A note on with velocity 0 is a note off.
    void take(const uint8_t* message, uint32_t size);
    void reset();

    bool gateOpen() const { return sounding >= 0; }
    // The last note played, or -1 before any.
    int32_t lastPlayed() const { return lastNote; }

private:
    int32_t sounding = -1;  // the note holding the gate open
    int32_t lastNote = -1;
};

}  // namespace lv2
