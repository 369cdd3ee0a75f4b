// Every call into a module runs in the floating-point environment the modules are built and tested
// in: the default one, rounding to nearest with subnormals kept. A host's audio thread often
// flushes subnormals to zero, under which the equalizer would compute other bits; and the player,
// opened here in the default environment, hands that environment back to the thread when it
// returns. The guard gives the calling thread its own settings back when it goes.
#pragma once

#include <cfenv>

namespace lv2 {

class DefaultFloatEnvironment {
public:
    DefaultFloatEnvironment()
    {
        std::fegetenv(&callers);
        std::fesetenv(FE_DFL_ENV);
    }
    ~DefaultFloatEnvironment() { std::fesetenv(&callers); }
    DefaultFloatEnvironment(const DefaultFloatEnvironment&) = delete;
    DefaultFloatEnvironment& operator=(const DefaultFloatEnvironment&) = delete;

private:
    std::fenv_t callers;
};

}  // namespace lv2
