// The event record the host hands to a module: read during the call only (the entry-point
// generation queues a copy), kept by the host.
#pragma once

#include "platform/Abi.h"

#include <cstddef>
#include <cstdint>

namespace host {

enum EventKind : int32_t {
    eventPinStatus = 0,     // value1 the pin's status, value2 its value (entry-point), extra the pin
    eventData = 2,          // value1 (and value2's low 16 bits) for the module's data hook
    eventDeferredCall = 3,  // entry-point generation: extra a call the module scheduled itself
    eventCallRequest = 21,  // factory-export generation: extra a member routine of the module
};

// Written by the host; a module never writes it. Words a kind does not use are not read.
struct ModuleEvent {   // five 32-bit words on the host's platform
    int32_t   time;    //  0  sample time at which the event takes effect
    int32_t   kind;    //  4  EventKind
    int32_t   value1;  //  8
    int32_t   value2;  // 12
    uintptr_t extra;   // 16  a pin index, or an address
};
#if HOST_ABI_32BIT
static_assert(sizeof(ModuleEvent) == 20);
static_assert(offsetof(ModuleEvent, kind) == 4);
static_assert(offsetof(ModuleEvent, value1) == 8);
static_assert(offsetof(ModuleEvent, value2) == 12);
static_assert(offsetof(ModuleEvent, extra) == 16);
#endif

}  // namespace host
