// The floating-point unit's control settings: the x87 control word and the SSE control and status
// register, recorded, derived and applied as a pair.
#pragma once

#include <cstdint>

namespace platform {

struct FpuMode {
    uint16_t x87Control = 0;
    uint32_t sseControl = 0;
};

// The calling thread's settings now.
FpuMode currentFpuMode();

// `mode` with every floating-point exception masked and rounding toward zero; the x87 precision
// and the SSE flush and denormal settings stay as they are.
FpuMode truncatingFpuMode(FpuMode mode);

void applyFpuMode(const FpuMode& mode);

// Switches the calling thread to `during` for the guard's lifetime, then to `after`.
class ScopedFpuMode {
public:
    ScopedFpuMode(const FpuMode& during, const FpuMode& after) : after(after) { applyFpuMode(during); }
    ~ScopedFpuMode() { applyFpuMode(after); }
    ScopedFpuMode(const ScopedFpuMode&) = delete;
    ScopedFpuMode& operator=(const ScopedFpuMode&) = delete;

private:
    FpuMode after;
};

}  // namespace platform
