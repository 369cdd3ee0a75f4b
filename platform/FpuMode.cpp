#include "platform/FpuMode.h"

#include <xmmintrin.h>

namespace platform {

namespace {

constexpr uint16_t x87ExceptionMasks = 0x003F;
constexpr uint16_t x87RoundingBits = 0x0C00;
constexpr uint16_t x87RoundTowardZero = 0x0C00;
constexpr uint32_t sseExceptionMasks = 0x1F80;
constexpr uint32_t sseRoundingBits = 0x6000;
constexpr uint32_t sseRoundTowardZero = 0x6000;
constexpr uint32_t sseExceptionFlags = 0x003F;

}  // namespace

FpuMode currentFpuMode()
{
    FpuMode mode;
    __asm__ __volatile__("fnstcw %0" : "=m"(mode.x87Control));
    mode.sseControl = _mm_getcsr();
    return mode;
}

FpuMode truncatingFpuMode(FpuMode mode)
{
    mode.x87Control =
        static_cast<uint16_t>((mode.x87Control & ~x87RoundingBits) | x87ExceptionMasks | x87RoundTowardZero);
    mode.sseControl = (mode.sseControl & ~sseRoundingBits) | sseExceptionMasks | sseRoundTowardZero;
    return mode;
}

void applyFpuMode(const FpuMode& mode)
{
    // Loading a control word with an exception unmasked while its flag is raised would trap at
    // the next instruction, so such flags are cleared first. The switch runs twice per block and
    // its modes mostly mask every exception, so the flags are looked at only for a mode that
    // unmasks one, and cleared only when one of those is raised. The SSE flags recorded with a
    // mode are history, not something to replay.
    const uint16_t unmasked = ~mode.x87Control & x87ExceptionMasks;
    if (unmasked != 0) {
        uint16_t status;
        __asm__ __volatile__("fnstsw %0" : "=a"(status));
        if (status & unmasked)
            __asm__ __volatile__("fnclex" : : : "memory");
    }
    __asm__ __volatile__("fldcw %0" : : "m"(mode.x87Control) : "memory");
    _mm_setcsr(mode.sseControl & ~sseExceptionFlags);
}

}  // namespace platform
