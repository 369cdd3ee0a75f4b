// The one path from a module to the host, shared by both module bases.
#pragma once

#include "host/HostCallback.h"

#include <cstdint>

namespace host {

// Sends `opcode` through `callback` on behalf of `record`, the asking instance's module record.
// An instance made without a callback still works: nothing is called and every answer is 0.
inline int32_t hostRequest(HostCallback callback, void* record, HostOpcode opcode, int32_t index, int32_t value,
                           void* ptr, float opt) noexcept
{
    if (callback == nullptr)
        return 0;
    return callback(record, static_cast<int32_t>(opcode), index, value, ptr, opt);
}

}  // namespace host
