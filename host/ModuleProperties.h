// How a module library names its module type.
#pragma once

#include "platform/Abi.h"

#include <cstddef>
#include <cstdint>

namespace host {

// Filled by the module; the caller owns the record. Texts are the module's static ones.
struct ModuleProperties {    // six 32-bit words on the host's platform
    const char* id;          //  0  identifier of the module type
    const char* name;        //  4  display name
    const char* about;       //  8  lines separated by single line feeds
    uint32_t    hostWord12;  // 12  the host's; written by no module
    uint32_t    hostWord16;  // 16  the host's; written by no module
    int32_t     revision;    // 20  written by the factory-export generation only
};
#if HOST_ABI_32BIT
static_assert(sizeof(ModuleProperties) == 24);
static_assert(offsetof(ModuleProperties, name) == 4);
static_assert(offsetof(ModuleProperties, about) == 8);
static_assert(offsetof(ModuleProperties, revision) == 20);
#endif

}  // namespace host
