// What both adapters do alike as a module's host, for either generation's record: requests
// through the record's dispatcher, a new instance entered and told its rate and block size, the
// pins' descriptions read, a signal pin given its buffer.
#pragma once

#include "host/PinDescription.h"
#include "lv2/common/DefaultFloatEnvironment.h"
#include "lv2/common/RecordRegistry.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace lv2 {

// One request through the record's dispatcher entry, in the default floating-point environment.
template <class Record, class Opcode>
int32_t dispatchTo(Record* record, Opcode opcode, int32_t index = 0, int32_t value = 0, void* ptr = nullptr,
                   float opt = 0.0f)
{
    const DefaultFloatEnvironment environment;
    return record->dispatcher(record, static_cast<int32_t>(opcode), index, value, ptr, opt);
}

// A new instance's first steps with its host: its record entered in `registry` for `host`, then
// the sample rate and the longest block told. False when the registry is full: the instance,
// never opened, is closed then and `record` set to null.
template <class Opcode, class Record>
bool admit(RecordRegistry& registry, Record*& record, void* host, double sampleRate, int32_t capacity)
{
    if (!registry.add(record, host)) {
        dispatchTo(record, Opcode::close);
        record = nullptr;
        return false;
    }
    dispatchTo(record, Opcode::setSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatchTo(record, Opcode::setBlockSize, 0, capacity);
    return true;
}

// Asks the module for pins 0 to `count` in turn, each into a cleared record, and hands every
// described pin below `count` to `take(pin, description)`. True when the module describes exactly
// `count` pins and `take` accepts each.
template <class Record, class Opcode, class Take>
bool describeExactly(Record* record, Opcode getPinProperties, int32_t count, Take take)
{
    for (int32_t pin = 0; pin <= count; ++pin) {
        host::PinDescription description;
        std::memset(&description, 0, sizeof description);
        const bool described = dispatchTo(record, getPinProperties, pin, 0, &description) != 0;
        if (pin == count)
            return !described;
        if (!described || !take(pin, description))
            return false;
    }
    return false;
}

// A signal pin's buffer of `capacity` floats, its address written into the pin's variable, as the
// host writes it.
inline void giveBuffer(void* variable, std::vector<float>& buffer, int32_t capacity)
{
    buffer.assign(static_cast<size_t>(capacity), 0.0f);
    float* const start = buffer.data();
    std::memcpy(variable, &start, sizeof start);
}

}  // namespace lv2
