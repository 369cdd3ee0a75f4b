#include "lv2/tapedeck/Voice.h"

#include <algorithm>
#include <cstring>

namespace lv2 {

namespace {

constexpr PlayerHost::Pin positionPins[] = {PlayerHost::Pin::pinFilePos, PlayerHost::Pin::pinStartAdj,
                                            PlayerHost::Pin::pinEndAdj};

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
    keyDown = false;
    heldNote = -1;
    held.fill(Held{});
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
        keyDown = true;
        heldNote = note;
        break;
    case Action::release:
    case Action::cut:
        keyDown = false;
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
        const auto pin = static_cast<PlayerHost::Pin>(PlayerHost::Pin::pinDirection + i);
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
    if (p.toldStatus(PlayerHost::Pin::pinRewind) != in.rewindStatus)
        p.tellAt(0, PlayerHost::Pin::pinRewind, in.rewindStatus);
    for (PlayerHost::Pin pin : {PlayerHost::Pin::pinGate, PlayerHost::Pin::pinPitch})
        if (p.toldStatus(pin) != host::pinStatusRunning)
            p.tellAt(0, pin, host::pinStatusRunning);
}

// Gate and Pitch are told again at each sample where the keyboard moves them, as a host tells a
// step of automation. The piece plays in runs between changes, each run's inputs filled at once.
void Voice::play(const VoiceInputs& in, bool takesCv, uint32_t start, int32_t count, float* left, float* right,
                 bool first)
{
    PlayerHost& p = *player;
    tellSettings(in);
    for (size_t i = 0; i < 3; ++i) {
        const auto input = static_cast<HeldInput>(heldFilePos + i);
        if (in.positionsSteady) {
            fill(input, positionPins[i], 0, count, in.positions[i][0]);
        } else {
            std::copy(in.positions[i], in.positions[i] + count, p.buffer(positionPins[i]));
            held[input].count = 0;
        }
    }
    steadyGain = true;
    // Gate CV plays the player as a patch does, at full level: the envelope is the notes'.
    if (takesCv && envelope.phase() == Envelope::silent &&
        std::any_of(in.gateCv, in.gateCv + count, [](float v) { return v != 0.0f; })) {
        envelope.open();
        level = 1.0f;
    }

    size_t used = 0;
    double shift = shiftOf(in);
    for (int32_t k = 0; k < count;) {
        const uint32_t frame = start + static_cast<uint32_t>(k);
        if (used < changeCount && changes[used].frame <= frame) {
            while (used < changeCount && changes[used].frame <= frame)
                apply(changes[used++], in.gateModeOnOff);
            shift = shiftOf(in);
        }
        int32_t end = used < changeCount ? std::min(count, static_cast<int32_t>(changes[used].frame - start)) : count;
        if (rewinding || reopening)
            end = k + 1;  // the first sample of a start stands alone
        k = playRun(in, takesCv, k, end, shift);
    }
    changeCount = 0;

    p.run(count);

    const float* const outL = p.buffer(PlayerHost::Pin::pinOutputL);
    const float* const outR = p.buffer(PlayerHost::Pin::pinOutputR);
    const float* const gain = gains.data();
    if (steadyGain) {
        const float g = gain[0];
        for (int32_t k = 0; k < count; ++k) {
            left[k] = first ? outL[k] * g : left[k] + outL[k] * g;
            right[k] = first ? outR[k] * g : right[k] + outR[k] * g;
        }
    } else if (first) {
        for (int32_t k = 0; k < count; ++k) {
            left[k] = outL[k] * gain[k];
            right[k] = outR[k] * gain[k];
        }
    } else {
        for (int32_t k = 0; k < count; ++k) {
            left[k] += outL[k] * gain[k];
            right[k] += outR[k] * gain[k];
        }
    }
    lastFilePos = p.buffer(PlayerHost::Pin::pinFilePosOut)[count - 1];
    lastPlayLength = p.buffer(PlayerHost::Pin::pinPlayLength)[count - 1];
    sounding = envelope.phase() != Envelope::silent && (gateOpen || !p.sleeping());
}

}  // namespace lv2

namespace lv2 {

// The piece's gains so far, held at gains[0] while steady, written out for the samples before
// `from` once the gain moves.
void Voice::spreadSteadyGain(int32_t from)
{
    if (steadyGain && from > 0)
        std::fill(gains.begin() + 1, gains.begin() + from, gains[0]);
    steadyGain = false;
}

// Writes `value` over [from, to) of an input's buffer unless it holds it there already.
void Voice::fill(HeldInput input, PlayerHost::Pin pin, int32_t from, int32_t to, float value)
{
    if (from >= to)
        return;
    Held&      h = held[input];
    const bool same = std::memcmp(&h.value, &value, sizeof value) == 0;
    if (same && to <= h.count)
        return;
    float* const buffer = player->buffer(pin);
    std::fill(buffer + from, buffer + to, value);
    if (from == 0)
        h = Held{value, to};
    else if (same && from <= h.count)
        h.count = to;
    else
        h.count = std::min(h.count, from);
}

double Voice::shiftOf(const VoiceInputs& in) const
{
    return ((playedNote >= 0 ? playedNote - in.root : 0) + in.semitones) / 12.0;
}

// Samples [from, end) of the piece with no change among them, or fewer: a falling envelope that
// reaches silence closes Gate on that sample, which ends the run. Answers where the run ended.
int32_t Voice::playRun(const VoiceInputs& in, bool takesCv, int32_t from, int32_t end, double shift)
{
    PlayerHost&  p = *player;
    float* const gain = gains.data();
    int32_t      to = end;
    int32_t      closes = end;  // the sample where Gate closes, when it does in this run
    if (envelope.phase() == Envelope::silent)
        gateOpen = false;
    const bool keyed = gateOpen && !reopening;
    if (envelope.phase() == Envelope::rising || envelope.phase() == Envelope::falling) {
        spreadSteadyGain(from);
        for (int32_t k = from; k < end; ++k) {
            gain[k] = envelope.next() * level;
            if (envelope.phase() == Envelope::silent) {
                gateOpen = false;
                closes = k;
                to = k + 1;
                break;
            }
        }
    } else {
        // A piece steady throughout keeps its one gain at gains[0] alone.
        const float steady = envelope.level() * level;
        if (steadyGain && (from == 0 || gain[0] == steady)) {
            gain[from] = steady;
        } else {
            spreadSteadyGain(from);
            std::fill(gain + from, gain + end, steady);
        }
    }

    // Told in the order of their samples.
    const bool keyedFirst = keyed && closes > from;
    if (keyedFirst != toldGate)
        p.tellAt(from, PlayerHost::Pin::pinGate, host::pinStatusRunning);
    if (shift != toldShift)
        p.tellAt(from, PlayerHost::Pin::pinPitch, host::pinStatusRunning);
    if (keyedFirst && closes < to)
        p.tellAt(closes, PlayerHost::Pin::pinGate, host::pinStatusRunning);
    toldGate = keyed && closes == end;
    toldShift = shift;

    float* const gate = p.buffer(PlayerHost::Pin::pinGate);
    float* const rewind = p.buffer(PlayerHost::Pin::pinRewind);
    float* const pitch = p.buffer(PlayerHost::Pin::pinPitch);
    if (takesCv) {
        for (int32_t k = from; k < to; ++k)
            gate[k] = keyed && k < closes ? 1.0f : in.gateCv[k];
        std::copy(in.rewindCv + from, in.rewindCv + to, rewind + from);
        held[heldGate].count = held[heldRewind].count = 0;
    } else {
        fill(heldGate, PlayerHost::Pin::pinGate, from, closes, keyed ? 1.0f : 0.0f);
        fill(heldGate, PlayerHost::Pin::pinGate, closes, to, 0.0f);
        fill(heldRewind, PlayerHost::Pin::pinRewind, from, to, 0.0f);
    }
    if (rewinding) {
        rewind[from] = 1.0f;
        held[heldRewind].count = 0;
    }
    if (in.pitchSteady) {
        fill(heldPitch, PlayerHost::Pin::pinPitch, from, to, static_cast<float>((in.pitchVolts[0] + shift) / 10.0));
    } else {
        for (int32_t k = from; k < to; ++k)
            pitch[k] = static_cast<float>((in.pitchVolts[k] + shift) / 10.0);
        held[heldPitch].count = 0;
    }
    rewinding = false;
    reopening = false;
    return to;
}

}  // namespace lv2
