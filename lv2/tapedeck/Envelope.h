// A voice's amplitude envelope: a straight rise from its level to full at a note on, full while
// the note is held, and a straight fall to silence after its note off. The times are those of a
// whole rise and a whole fall, so no sample moves the level by more than one step of them; a time
// of 0 jumps at once.
#pragma once

#include <cstdint>

namespace lv2 {

class Envelope {
public:
    enum Phase : uint8_t { silent, rising, full, falling };

    // Steps per sample for rise and fall times given in samples.
    void setTimes(double riseSamples, double fallSamples);

    void attack();   // from the present level up
    void release();  // from the present level down
    void silence();  // at once
    void open();     // at full level at once

    // The level of the next sample, and the envelope moved on by it.
    float next();

    Phase phase() const { return now; }
    float level() const { return value; }

private:
    float riseStep = 1.0f;  // 1 jumps in one sample
    float fallStep = 1.0f;
    float value = 0.0f;
    Phase now = silent;
};

}  // namespace lv2
