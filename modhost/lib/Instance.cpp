/*
 * Hosts one module instance from creation to close. Calls into the module go out through the
 * binding, and the module's requests come back through hostCallback, which looks the record up in
 * a process-wide registry and hands the request to answer. Both directions share the clock, the
 * pin tables and the sleeping flag, so a request may arrive while a call into the module is still
 * running. The instance must be started before use, since start makes the record, registers it and
 * hands out the pin buffers.
 */
#include "modhost/lib/Instance.h"

#include "modhost/lib/Error.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace modhost {

namespace {

// The callback carries only the record; the host finds its instance through it.
std::map<void*, Instance*>& registry()
{
    // Built on first use and shared by the whole process. It holds plain pointers and owns no
    // instance, so an entry has to be erased when its record goes.
    static std::map<void*, Instance*> instances;
    return instances;
}

int32_t MODULE_CDECL hostCallback(void* record, int32_t opcode, int32_t index, int32_t value, void* ptr, float)
{
    auto&      instances = registry();
    const auto found = instances.find(record);
    // A record not in the registry gets 0. That covers requests made while the module is still
    // being made, because the record is registered only after make returns.
    return found == instances.end() ? 0 : found->second->answer(opcode, index, value, ptr);
}

// Stops the loop for a module that never refuses a pin number. Reaching the limit is an error, so
// at most 4095 pins are accepted.
constexpr int32_t maxDescribedPins = 4096;

}  // namespace

Instance::Instance(const ModuleLibrary& library, const InstanceOptions& options)
    : options(options), library(library), binding(ModuleBinding::create(library)), clock(options.startClock)
{
}

Instance::~Instance()
{
    if (alive())
        close();
}

std::unique_ptr<Instance> Instance::create(const ModuleLibrary& library, const InstanceOptions& options)
{
    std::unique_ptr<Instance> instance(new Instance(library, options));
    // Run after construction because start reaches the virtual pinStorage, which a constructor
    // would not dispatch to a derived class. If it throws, the destructor closes a record that was
    // already made.
    instance->start();
    return instance;
}

void Instance::start()
{
    if (!binding->make(options.withCallback ? &hostCallback : nullptr))
        throw Error(ErrorKind::library, library.path() + ": the module library made no instance");
    // Registered before the first dispatch, so that requests the module makes while handling the
    // sample rate, block size or pin queries find their instance.
    registry()[binding->record()] = this;
    binding->setSampleRate(options.sampleRate);
    binding->setBlockSize(options.blockSize);
    describePins();
}

void Instance::describePins()
{
    for (int32_t pin = 0; pin < maxDescribedPins; ++pin) {
        host::PinDescription description;
        // Zeroed first, so a field the module leaves unset reads as null or 0, which the checks
        // below rely on.
        std::memset(&description, 0, sizeof description);
        if (!binding->describePin(pin, description))
            break;
        PinInfo info;
        info.index = pin;
        info.name = description.name ? description.name : "";
        info.direction = description.direction;
        info.datatype = description.datatype;
        info.defaultText = description.defaultText ? description.defaultText : "";
        info.extraText = description.extraText ? description.extraText : "";
        info.flags = description.flags;
        info.variable = description.variable;
        pinTable.push_back(info);
    }
    if (pinTable.size() == static_cast<size_t>(maxDescribedPins))
        throw Error(ErrorKind::library, library.path() + ": the module describes too many pins");

    // The three tables are indexed by pin number and sized once here, after the pin table is
    // complete. Only signal pins then get a buffer, and its address is copied into the module's
    // own variable if it named one.
    buffers.assign(pinTable.size(), nullptr);
    texts.resize(pinTable.size());
    statuses.assign(pinTable.size(), 0);
    for (const PinInfo& pin : pinTable) {
        if (pin.datatype != host::datatypeSignal)
            continue;
        float* start = pinStorage(pin.index, static_cast<size_t>(options.blockSize));
        buffers[static_cast<size_t>(pin.index)] = start;
        if (pin.variable)
            std::memcpy(pin.variable, &start, sizeof start);
    }
}

float* Instance::pinStorage(int32_t, size_t floats)
{
    // Growing the outer vector moves the inner ones without moving their samples, so addresses
    // already given to the module stay valid.
    storage.emplace_back(floats, 0.0f);
    return storage.back().data();
}

int32_t Instance::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt)
{
    // Read before the call: after the close opcode the binding's record is null and the registry
    // key would be lost.
    void* const   record = binding->record();
    const int32_t result = binding->dispatch(opcode, index, value, ptr, opt);
    if (record && !binding->record())  // the module destroyed itself: its record is gone
        registry().erase(record);
    return result;
}

size_t Instance::liveCount()
{
    return registry().size();
}

void Instance::open()
{
    binding->open();
}

void Instance::close()
{
    void* const record = binding->record();
    // The record stays registered during this call, so requests the module makes while closing are
    // still answered.
    binding->close();
    if (record)
        registry().erase(record);
}

int32_t Instance::findPin(const std::string& name, int32_t direction) const
{
    for (const PinInfo& pin : pinTable)
        if (pin.name == name && pin.direction == direction)
            return pin.index;
    return -1;
}

float* Instance::buffer(int32_t pin)
{
    return pin >= 0 && static_cast<size_t>(pin) < buffers.size() ? buffers[static_cast<size_t>(pin)] : nullptr;
}

int32_t Instance::outputStatus(int32_t pin) const
{
    return pin >= 0 && static_cast<size_t>(pin) < statuses.size() ? statuses[static_cast<size_t>(pin)] : 0;
}

void Instance::setEnum(int32_t pin, int16_t index, int32_t status)
{
    // A pin number outside the table throws std::out_of_range here, unlike buffer and
    // outputStatus, which answer null and 0.
    binding->tellChoice(pinTable.at(static_cast<size_t>(pin)), index, status, clock);
}

void Instance::setText(int32_t pin, const std::string& text, int32_t status)
{
    // Stored before the announcement, because the module may ask for the text while it handles the
    // event.
    texts.at(static_cast<size_t>(pin)) = text;
    announce(pin, status);
}

void Instance::announce(int32_t pin, int32_t status)
{
    announceAt(pin, status, 0, clock);
}

void Instance::announceAt(int32_t pin, int32_t status, int32_t value, uint32_t time)
{
    sendEvent(host::ModuleEvent{static_cast<int32_t>(time), host::eventPinStatus, status, value,
                                static_cast<uintptr_t>(pin)});
}

void Instance::sendEvent(const host::ModuleEvent& event)
{
    host::ModuleEvent copy = event;  // the module may not keep the host's record
    binding->sendEvent(copy);
}

void Instance::process(int32_t offset, int32_t count)
{
    if (!alive())
        return;
    // With the clock at 1000 and an offset of 64, element 0 belongs to 936. Unsigned arithmetic
    // wraps, so a clock smaller than the offset is no special case.
    bufferBaseClock = clock - static_cast<uint32_t>(offset);
    binding->process(offset, count);
    // Advanced only after the call, so a module asking for the clock while processing gets the
    // time of the stretch's first sample.
    if (count > 0)
        clock += static_cast<uint32_t>(count);
}

void Instance::runBlock(const std::vector<PinChange>& changes, int32_t count, const HoldOutputs& hold)
{
    binding->runBlock(
        changes, count,
        [&](const PinChange& change, int32_t ahead) {
            // Woken before it is told, so a sleep request made in reply to the change still holds
            // for the next stretch.
            wake();
            tell(change, clock + static_cast<uint32_t>(ahead));
        },
        [&](int32_t from, int32_t to) {
            // Checked anew for each stretch: a module that falls asleep during one is held from
            // the next.
            if (asleep())
                hold(from, to);
            else
                process(from, to - from);
        });
}

void Instance::tell(const PinChange& change, uint32_t time)
{
    if (change.isChoice)
        binding->tellChoice(pinTable.at(static_cast<size_t>(change.pin)), change.choice, change.status, time);
    else
        announceAt(change.pin, change.status, 0, time);
}

int32_t Instance::answer(int32_t opcode, int32_t index, int32_t value, void* ptr)
{
    requestArrived(HostRequest{opcode, index, value, reinterpret_cast<uintptr_t>(ptr)});
    const bool pinInRange = index >= 0 && static_cast<size_t>(index) < pinTable.size();
    switch (static_cast<host::HostOpcode>(opcode)) {
    case host::HostOpcode::setPinStatus:
        // A status for a pin outside the table is dropped. During the pin queries the table is
        // still empty at first, and statuses is sized only afterwards.
        if (pinInRange)
            statuses[static_cast<size_t>(index)] = value;
        return 0;
    case host::HostOpcode::getSampleClock:
        return static_cast<int32_t>(clock);
    case host::HostOpcode::getPinValue:
        // A 32-bit answer: on 64-bit builds an address does not fit, and only its low half arrives.
        return pinInRange ? static_cast<int32_t>(reinterpret_cast<uintptr_t>(buffer(index))) : 0;
    case host::HostOpcode::getPinClock:
        return static_cast<int32_t>(bufferBaseClock);
    case host::HostOpcode::sleep:
        sleeping = true;
        return 0;
    case host::HostOpcode::getPinCount:
        return options.pinCountAnswer >= 0 ? options.pinCountAnswer : static_cast<int32_t>(pinTable.size());
    case host::HostOpcode::getPinText:
        if (pinInRange && ptr && value > 0) {
            const std::string& text = texts[static_cast<size_t>(index)];
            // One byte is kept for the terminator: with room for 8, "tapedeck" arrives as
            // "tapedec" and a zero.
            const size_t       n = std::min(text.size(), static_cast<size_t>(value) - 1);
            std::memcpy(ptr, text.data(), n);
            static_cast<char*>(ptr)[n] = '\0';
        }
        return 0;
    default:
        return 0;
    }
}

}  // namespace modhost
