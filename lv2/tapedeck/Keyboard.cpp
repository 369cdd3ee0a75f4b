#include "lv2/tapedeck/Keyboard.h"

#include <lv2/midi/midi.h>

namespace lv2 {

namespace {

constexpr uint8_t sustainPedal = 64;

bool onChannel(const uint8_t* message, const Keyboard::Settings& settings)
{
    return settings.channel == 0 || (message[0] & 0x0F) == settings.channel - 1;
}

}  // namespace

bool Keyboard::bendsPitch(const uint8_t* message, uint32_t size, const Settings& settings)
{
    return size >= 3 && lv2_midi_message_type(message) == LV2_MIDI_MSG_BENDER && onChannel(message, settings);
}

void Keyboard::take(const uint8_t* message, uint32_t size, uint32_t frame, const Settings& settings, Voices& voices)
{
    if (size < 3 || !onChannel(message, settings))
        return;
    const int32_t note = message[1] & 0x7F;
    const int32_t value = message[2] & 0x7F;
    switch (lv2_midi_message_type(message)) {
    case LV2_MIDI_MSG_NOTE_ON:
        if (value != 0) {
            const float level = 1.0f - settings.velocityDepth * (1.0f - static_cast<float>(value) / 127.0f);
            noteOn(note, level, frame, settings, voices);
            return;
        }
        noteOff(note, frame, settings, voices);
        return;
    case LV2_MIDI_MSG_NOTE_OFF:
        noteOff(note, frame, settings, voices);
        return;
    case LV2_MIDI_MSG_BENDER:
        // 0 to 16383 with its middle at 8192: both ends reach a whole bend range.
        wheel = ((value << 7 | note) - 8192) / ((value << 7 | note) >= 8192 ? 8191.0 : 8192.0);
        return;
    case LV2_MIDI_MSG_CONTROLLER:
        if (message[1] == sustainPedal)
            pedal(value >= 64, frame, voices);
        else if (message[1] == LV2_MIDI_CTL_ALL_NOTES_OFF)
            endAll(Voice::Action::release, frame, voices);
        else if (message[1] == LV2_MIDI_CTL_ALL_SOUNDS_OFF)
            endAll(Voice::Action::cut, frame, voices);
        return;
    default:
        return;
    }
}

void Keyboard::noteOn(int32_t note, float level, uint32_t frame, const Settings& settings, Voices& voices)
{
    if (!settings.retrigger) {
        Voice& voice = voices[0];
        voice.push(frame, monoNote >= 0 ? Voice::Action::glide : Voice::Action::open, note, level);
        monoNote = note;
        sustained[0] = false;
        latest = 0;
        return;
    }
    // A key struck again lets its earlier note go.
    for (size_t v = 0; v < maxVoices; ++v)
        if (voices[v].attached() && voices[v].keyHeld() && voices[v].note() == note) {
            voices[v].push(frame, Voice::Action::release);
            sustained[v] = false;
        }
    const size_t v = freeVoice(settings, voices);
    voices[v].push(frame, Voice::Action::start, note, level);
    voices[v].setStartedAt(++started);
    sustained[v] = false;
    latest = v;
}

void Keyboard::noteOff(int32_t note, uint32_t frame, const Settings& settings, Voices& voices)
{
    if (!settings.retrigger) {
        if (note != monoNote)
            return;
        monoNote = -1;
        if (pedalDown)
            sustained[0] = true;
        else
            voices[0].push(frame, Voice::Action::release);
        return;
    }
    for (size_t v = 0; v < maxVoices; ++v) {
        if (!voices[v].attached() || !voices[v].keyHeld() || voices[v].note() != note || sustained[v])
            continue;
        if (pedalDown)
            sustained[v] = true;
        else
            voices[v].push(frame, Voice::Action::release);
    }
}

void Keyboard::pedal(bool down, uint32_t frame, Voices& voices)
{
    pedalDown = down;
    if (down)
        return;
    for (size_t v = 0; v < maxVoices; ++v)
        if (sustained[v]) {
            sustained[v] = false;
            voices[v].push(frame, Voice::Action::release);
        }
}

void Keyboard::endAll(Voice::Action action, uint32_t frame, Voices& voices)
{
    for (size_t v = 0; v < maxVoices; ++v) {
        if (voices[v].attached() && (voices[v].busy() || action == Voice::Action::cut))
            voices[v].push(frame, action);
        sustained[v] = false;
    }
    monoNote = -1;
}

// Of the voices notes may take: the silent one whose note started first, or, when all of them
// sound, the one whose note started first.
size_t Keyboard::freeVoice(const Settings& settings, const Voices& voices) const
{
    size_t chosen = 0;
    bool   chosenFree = false;
    for (size_t v = 0; v < static_cast<size_t>(settings.voices) && v < maxVoices && voices[v].attached(); ++v) {
        const bool free = !voices[v].busy();
        if ((free && !chosenFree) || (free == chosenFree && voices[v].startedAt() < voices[chosen].startedAt())) {
            chosen = v;
            chosenFree = free;
        }
    }
    return chosen;
}

void Keyboard::reset()
{
    sustained.fill(false);
    pedalDown = false;
    monoNote = -1;
    wheel = 0.0;
    started = 0;
    latest = 0;
}

}  // namespace lv2
