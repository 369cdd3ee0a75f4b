#include "bandstack/SectionChain.h"

namespace bandstack {

void runChain(BiquadSection (&sections)[chainLength], const float* input, float* output, int32_t count)
{
    for (int32_t n = 0; n < count; ++n) {
        float y = input[n];
        for (BiquadSection& section : sections)  // low shelf, three peaks, high shelf
            y = tick(section, y);
        output[n] = guarded(y);
    }
}

}  // namespace bandstack
