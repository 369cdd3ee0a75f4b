// The equalizer's per-sample work: five sections in series, then the denormal guard on each
// output sample. runChain is the definition; the fast kernel (SectionChainSse2.h) computes the
// same bits.
#pragma once

#include "bandstack/BiquadSection.h"

#include <cstdint>

namespace bandstack {

constexpr int32_t chainLength = 5;

// Adding and removing this float (0x219392EF, nearest 1e-18) flushes outputs below about 5e-26
// to 0 and leaves ordinary samples unchanged.
constexpr float denormalGuard = 1e-18f;

inline float guarded(float y)
{
    return (y + denormalGuard) - denormalGuard;
}

// Runs `count` samples of `input` through section 0 to 4 into `output`, one sample at a time;
// the two may be one buffer.
void runChain(BiquadSection (&sections)[chainLength], const float* input, float* output, int32_t count);

}  // namespace bandstack
