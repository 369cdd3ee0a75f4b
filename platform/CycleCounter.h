// The processor's time-stamp counter: a clock cheap enough to read around every call into a module,
// where the system's clocks cost ten times as much under wine. Its rate is not known here: only the
// shares of a span of counts mean anything.
#pragma once

#include <cstdint>
#include <x86intrin.h>

namespace platform {

inline uint64_t cycleCount()
{
    return __rdtsc();
}

}  // namespace platform
