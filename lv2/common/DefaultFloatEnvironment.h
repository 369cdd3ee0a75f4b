// Every call into a module runs in the floating-point environment the modules are built and tested
// in: the default one, rounding to nearest with subnormals kept. A host's audio thread often
// flushes subnormals to zero, under which the equalizer would compute other bits; and the player,
// opened here in the default environment, hands that environment back to the thread when it
// returns. The guard gives the calling thread its own settings back when it goes. Saving and
// setting the whole environment costs more than many a call it guards, so a thread already in the
// default settings (the x87 and SSE control words as they start) is left as it is.
#pragma once

#include <cfenv>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace lv2 {

class DefaultFloatEnvironment {
public:
    DefaultFloatEnvironment() : changed(!inDefaultSettings())
    {
        if (!changed)
            return;
        std::fegetenv(&callers);
        std::fesetenv(FE_DFL_ENV);
    }
    ~DefaultFloatEnvironment()
    {
        if (changed)
            std::fesetenv(&callers);
    }
    DefaultFloatEnvironment(const DefaultFloatEnvironment&) = delete;
    DefaultFloatEnvironment& operator=(const DefaultFloatEnvironment&) = delete;

private:
    // Rounding to nearest, every exception masked, subnormals kept, in both units; the status
    // flags do not count.
    static bool inDefaultSettings()
    {
#if defined(__x86_64__) || defined(__i386__)
        constexpr uint32_t sseControl = 0xFFC0u;  // MXCSR above its flags: DAZ, the masks, rounding, FTZ
        uint16_t           x87 = 0;
        __asm__("fnstcw %0" : "=m"(x87));
        return x87 == 0x037F && (_mm_getcsr() & sseControl) == 0x1F80u;
#else
        return false;  // elsewhere the whole environment is set every time
#endif
    }

    bool        changed;
    std::fenv_t callers;
};

}  // namespace lv2
