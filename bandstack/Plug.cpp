/*
 * Carries pin traffic between host and module. An update from the host is stored in the bound
 * variable and then passed to the owner, while reports, queries and sample reads go out through
 * the owner's hostRequest. bind comes first, because owner is null until then.
 */
#include "bandstack/Plug.h"

#include "bandstack/EntryModuleBase.h"
#include "host/PinDescription.h"

namespace bandstack {

void Plug::bind(EntryModuleBase* owner_, int32_t index_, int32_t datatype_, void* variable_) noexcept
{
    variable = variable_;
    owner = owner_;
    index = index_;
    status = 0;
    datatype = datatype_;
}

int32_t Plug::applyUpdate(int32_t status_, int32_t value) noexcept
{
    status = status_;
    switch (static_cast<uint32_t>(datatype)) {
    case host::datatypeEnum:
        if (variable != nullptr)
            *static_cast<int16_t*>(variable) = static_cast<int16_t>(value);
        break;
    case host::datatypeText:
        owner->hostRequest(host::HostOpcode::setTextPinValue, index, value, nullptr);
        break;
    case host::datatypeBoolean:
        // Tested before narrowing, so 256 is stored as 1 and not truncated to 0.
        if (variable != nullptr)
            *static_cast<uint8_t*>(variable) = value != 0 ? 1 : 0;
        break;
    case host::datatypeWord:
        if (variable != nullptr)
            *static_cast<int32_t*>(variable) = value;
        break;
    default:  // signal buffers are the host's to write; the other codes keep nothing
        break;
    }
    const int32_t answer = owner->onPlugStateChange(this);
    // Only the changed status is momentary; a running status stays until the next update.
    if (status == host::pinStatusChanged)
        status = host::pinStatusStatic;
    return answer;
}

int32_t Plug::reportStatus(uint32_t clock, int32_t status_) noexcept
{
    return owner->hostRequest(host::HostOpcode::setPinStatus, index, status_,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(clock)));
}

int32_t Plug::pinRequest4(int32_t first, int32_t second) noexcept
{
    // Going through uint32_t prevents sign extension: -1 travels as 0xFFFFFFFF even in a 64-bit
    // pointer.
    return owner->hostRequest(host::HostOpcode::pinRequest, index, second,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(first))));
}

bool Plug::pinQuery1() noexcept
{
    return owner->hostRequest(host::HostOpcode::queryPin, index, 0, nullptr) != 0;
}

float Plug::currentSample() noexcept
{
    // The variable holds a pointer to the buffer, hence the double indirection.
    const float* const buffer = variable != nullptr ? *static_cast<float* const*>(variable) : nullptr;
    if (buffer == nullptr)
        return 0.0f;
    const uint32_t bufferClock =
        static_cast<uint32_t>(owner->hostRequest(host::HostOpcode::getPinClock, index, 0, nullptr));
    // The host's buffers hold one block; a clock naming a sample outside it is not to be trusted.
    const uint32_t position = owner->getSampleClock() - bufferClock;
    const int32_t  blockSize = owner->getBlockSize();
    // With clock 1000 and buffer clock 990 the position is 10; a buffer clock of 1001 wraps to
    // 4294967295 and yields 0. Block sizes below 1 are rejected before the cast, which would make
    // negative ones huge.
    if (blockSize <= 0 || position >= static_cast<uint32_t>(blockSize))
        return 0.0f;
    return buffer[position];
}

}  // namespace bandstack
