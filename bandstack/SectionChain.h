// The equalizer's per-sample work: five sections in series, then the denormal guard on each
// output sample.
#pragma once

#include "bandstack/BiquadSection.h"

#include <cstdint>

namespace bandstack {

constexpr int32_t chainLength = 5;

// Adding and removing this float (0x219392EF, nearest 1e-18) flushes outputs below about 5e-26
// to 0 and leaves ordinary samples unchanged.
constexpr float denormalGuard = 1e-18f;

// Runs `count` samples of `input` through the sections into `output`; the two may be one buffer.
// The sections run skewed across consecutive samples, section k on sample n − 2k, so that their
// feedback paths overlap; every value is the one the plain chain below computes, bit for bit.
void runChain(BiquadSection (&sections)[chainLength], const float* input, float* output, int32_t count);

// The same, one sample at a time through section 0 to 4: the reference for runChain.
void runChainInOrder(BiquadSection (&sections)[chainLength], const float* input, float* output,
                     int32_t count);

}  // namespace bandstack
