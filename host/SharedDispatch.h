// What the record entries of both generations share: finding the module behind a record, and
// answering the requests that both dispatcher tables map onto same-named operations.
#pragma once

#include "host/PinDescription.h"

#include <cstdint>
#include <optional>

namespace host {

// The module object behind an entry's first argument. A host that calls an entry without a record
// finds no module: the entry then answers 0 and does nothing.
template <class Module, class Record>
Module* moduleOf(Record* record) noexcept
{
    return record != nullptr ? static_cast<Module*>(record->object) : nullptr;
}

// Answers the opcodes of `Opcode`, a generation's DispatcherOpcode, that both generations
// share: open, setSampleRate, setBlockSize and getPinProperties. Nothing for any other opcode.
template <class Opcode, class Module>
std::optional<int32_t> dispatchSharedOpcode(Module& module, int32_t opcode, int32_t index, int32_t value, void* ptr,
                                            float opt) noexcept
{
    switch (static_cast<Opcode>(opcode)) {
    case Opcode::open:
        module.open();
        return 0;
    case Opcode::setSampleRate:
        module.setSampleRate(opt);
        return 0;
    case Opcode::setBlockSize:
        module.setBlockSize(value);
        return 0;
    case Opcode::getPinProperties:
        return module.getPinProperties(index, static_cast<PinDescription*>(ptr)) ? 1 : 0;
    default:
        return std::nullopt;
    }
}

}  // namespace host
