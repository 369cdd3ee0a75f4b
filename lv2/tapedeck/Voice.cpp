#include "lv2/tapedeck/Voice.h"

#include <algorithm>

namespace lv2 {

namespace {

constexpr PlayerHost::Pin positionPins[] = {PlayerHost::filePos, PlayerHost::startAdj, PlayerHost::endAdj};

}  // namespace

void Voice::attach(std::unique_ptr<PlayerHost> instance)
{
    player = std::move(instance);
    gains.assign(static_cast<size_t>(player->capacity()), 0.0f);
    reset();
}

void Voice::reset()
{
    envelope.silence();
    changeCount = 0;
    held = false;
    heldNote = -1;
    order = 0;
    playedNote = -1;
    level = 1.0f;
    gateOpen = false;
    rewinding = false;
    reopening = false;
    sounding = false;
    toldGate = false;
    toldShift = 0.0;
    lastFilePos = 0.0f;
    lastPlayLength = 0.0f;
}

bool Voice::push(uint32_t frame, Action action, int32_t note, float noteLevel)
{
    if (full())
        return false;
    changes[changeCount++] = Change{frame, action, note, noteLevel};
    switch (action) {
    case Action::start:
    case Action::open:
    case Action::glide:
        held = true;
        heldNote = note;
        break;
    case Action::release:
    case Action::cut:
        held = false;
        break;
    }
    return true;
}

void Voice::apply(const Change& change, bool gateModeOnOff)
{
    switch (change.action) {
    case Action::start:
        reopening = toldGate;  // as the player heard it on the sample before
        rewinding = true;
        envelope.silence();
        [[fallthrough]];
    case Action::open:
        envelope.attack();
        level = change.level;
        playedNote = change.note;
        gateOpen = true;
        return;
    case Action::glide:
        playedNote = change.note;
        return;
    case Action::release:
        // In Trigger mode the file plays on after the note: only Gate closes.
        if (gateModeOnOff)
            envelope.release();
        else
            gateOpen = false;
        return;
    case Action::cut:
        envelope.silence();
        gateOpen = false;
        return;
    }
}

void Voice::skip(bool gateModeOnOff)
{
    for (size_t i = 0; i < changeCount; ++i)
        apply(changes[i], gateModeOnOff);
    changeCount = 0;
}

// The settings that hold over a piece, told when the player has not heard them: the choices,
// File Pos, Start Adj and End Adj, and the statuses of the keyboard's own inputs.
void Voice::tellSettings(const VoiceInputs& in)
{
    PlayerHost& p = *player;
    for (int32_t i = 0; i < 5; ++i) {
        const auto pin = static_cast<PlayerHost::Pin>(PlayerHost::direction + i);
        if (p.toldStatus(pin) == PlayerHost::neverTold || p.toldChoice(pin) != in.choices[i])
            p.chooseAt(0, pin, in.choices[i]);
    }
    for (size_t i = 0; i < 3; ++i) {
        const PlayerHost::Pin pin = positionPins[i];
        const bool moved = in.positionStatus != host::pinStatusRunning && in.positions[i][0] != toldPositions[i];
        if (p.toldStatus(pin) != in.positionStatus || moved)
            p.tellAt(0, pin, in.positionStatus);
        toldPositions[i] = in.positions[i][0];
    }
    if (p.toldStatus(PlayerHost::rewind) != in.rewindStatus)
        p.tellAt(0, PlayerHost::rewind, in.rewindStatus);
    for (PlayerHost::Pin pin : {PlayerHost::gate, PlayerHost::pitch})
        if (p.toldStatus(pin) != host::pinStatusRunning)
            p.tellAt(0, pin, host::pinStatusRunning);
}

// Gate and Pitch are told again at each sample where the keyboard moves them, as a host tells a
// step of automation.
void Voice::play(const VoiceInputs& in, bool takesCv, uint32_t start, int32_t count, float* left, float* right,
                 bool first)
{
    PlayerHost& p = *player;
    tellSettings(in);
    for (size_t i = 0; i < 3; ++i)
        std::copy(in.positions[i], in.positions[i] + count, p.buffer(positionPins[i]));

    float* const gate = p.buffer(PlayerHost::gate);
    float* const rewind = p.buffer(PlayerHost::rewind);
    float* const pitch = p.buffer(PlayerHost::pitch);
    size_t       used = 0;
    double       shift = ((playedNote >= 0 ? playedNote - in.root : 0) + in.semitones) / 12.0;
    for (int32_t k = 0; k < count; ++k) {
        const uint32_t frame = start + static_cast<uint32_t>(k);
        if (used < changeCount && changes[used].frame <= frame) {
            while (used < changeCount && changes[used].frame <= frame)
                apply(changes[used++], in.gateModeOnOff);
            shift = ((playedNote >= 0 ? playedNote - in.root : 0) + in.semitones) / 12.0;
        }
        gains[static_cast<size_t>(k)] = envelope.next() * level;
        if (envelope.phase() == Envelope::silent)
            gateOpen = false;
        const bool keyed = gateOpen && !reopening;
        if (keyed != toldGate)
            p.tellAt(k, PlayerHost::gate, host::pinStatusRunning);
        if (shift != toldShift)
            p.tellAt(k, PlayerHost::pitch, host::pinStatusRunning);
        toldGate = keyed;
        toldShift = shift;
        gate[k] = keyed ? 1.0f : takesCv ? in.gateCv[k] : 0.0f;
        rewind[k] = rewinding ? 1.0f : takesCv ? in.rewindCv[k] : 0.0f;
        pitch[k] = static_cast<float>((in.pitchVolts[k] + shift) / 10.0);
        rewinding = false;
        reopening = false;
    }
    changeCount = 0;

    p.run(count);

    const float* const outL = p.buffer(PlayerHost::outputL);
    const float* const outR = p.buffer(PlayerHost::outputR);
    for (int32_t k = 0; k < count; ++k) {
        const float gain = gains[static_cast<size_t>(k)];
        left[k] = first ? outL[k] * gain : left[k] + outL[k] * gain;
        right[k] = first ? outR[k] * gain : right[k] + outR[k] * gain;
    }
    lastFilePos = p.buffer(PlayerHost::filePosOut)[count - 1];
    lastPlayLength = p.buffer(PlayerHost::playLength)[count - 1];
    sounding = envelope.phase() != Envelope::silent && (gateOpen || !p.sleeping());
}

}  // namespace lv2
