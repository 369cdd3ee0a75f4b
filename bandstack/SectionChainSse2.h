// The section chain as the equalizer runs it: the sections skewed across consecutive samples in
// SSE2 double lanes, with the plain chain's bits.
#pragma once

#include "bandstack/SectionChain.h"

#include <cstdint>

namespace bandstack {

// runChain's work, output and final state bit for bit, for any `count` and any state and
// coefficients the caller leaves between calls; `input` and `output` may be one buffer. The
// sections run skewed, section k on sample n − 2k, so that their feedback paths overlap.
void runChainSse2(BiquadSection (&sections)[chainLength], const float* input, float* output, int32_t count);

}  // namespace bandstack
