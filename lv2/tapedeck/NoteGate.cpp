/*
 * Reduces MIDI messages to two note numbers, the one holding the gate and the last one played,
 * whatever channel they arrive on.
 */
#include "lv2/tapedeck/NoteGate.h"

#include <lv2/midi/midi.h>

namespace lv2 {

void NoteGate::take(const uint8_t* message, uint32_t size)
{
    if (size < 3)
        return;
    const int32_t note = message[1] & 0x7F;
    switch (lv2_midi_message_type(message)) {
    case LV2_MIDI_MSG_NOTE_ON:
        if (message[2] != 0) {
            sounding = note;
            lastNote = note;
            return;
        }
        [[fallthrough]];
    case LV2_MIDI_MSG_NOTE_OFF:
        // After 60 then 64, an off for 60 changes nothing, while an off for 64 closes the gate
        // even with 60 still held.
        if (note == sounding)
            sounding = -1;
        return;
    case LV2_MIDI_MSG_CONTROLLER:
        if (message[1] == LV2_MIDI_CTL_ALL_NOTES_OFF || message[1] == LV2_MIDI_CTL_ALL_SOUNDS_OFF)
            sounding = -1;
        return;
    default:
        return;
    }
}

void NoteGate::reset()
{
    sounding = -1;
    lastNote = -1;
}

}  // namespace lv2
