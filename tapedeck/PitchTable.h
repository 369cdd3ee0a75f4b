// The pitch law as a table shared by every opened player of the library: 513 speed ratios for
// Pitch voltages from -10 V to +10 V in steps of 10/256 V, one octave per volt, 5 V at the
// recorded speed. Entry i is 2^((i/256 - 1) * 10 - 5): entry 0 is 2^-15, entry 256 (0 V) 2^-5,
// entry 384 (5 V) exactly 1.0, entry 512 (+10 V) 2^5.
#pragma once

#include <cstdint>

namespace tapedeck {

class PitchTable {
public:
    static constexpr int32_t entryCount = 513;

    // Counts one more opened instance. Builds the table when none exists, so an instance opened
    // after an allocation failure tries again.
    static void acquire();
    // Counts one instance fewer; the last frees the table.
    static void release();

    // The table, or null while no instance holds it or when memory ran out.
    static const float* entries() { return pitchTable; }
    static int32_t      instances() { return openInstances; }

private:
    static float*  pitchTable;
    static int32_t openInstances;
};

}  // namespace tapedeck
