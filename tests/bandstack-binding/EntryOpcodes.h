// The entry-point dispatcher's opcodes as the tests pass them: those of the table by name, and
// numbers outside it, which the dispatcher answers 0 and otherwise ignores.
#pragma once

#include "host/EntryPointAbi.h"

#include <cstdint>

namespace entrytest {

constexpr int32_t opcode(host::entry::DispatcherOpcode o)
{
    return static_cast<int32_t>(o);
}

// Just past the table, further on, among the host's request opcodes, and below it.
constexpr int32_t outsideTable[] = {10, 11, 22, 1000, -1, INT32_MIN};

}  // namespace entrytest
