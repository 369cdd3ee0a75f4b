#include "modhost/lib/Instance.h"

#include <cstring>
#include <map>

namespace modhost {

namespace {

// The callback carries only the record; the host finds its instance through it.
std::map<void*, Instance*>& registry()
{
    static std::map<void*, Instance*> instances;
    return instances;
}

int32_t MODULE_CDECL hostCallback(void* record, int32_t opcode, int32_t index, int32_t value, void* ptr, float)
{
    auto& instances = registry();
    const auto found = instances.find(record);
    return found == instances.end() ? 0 : found->second->answer(opcode, index, value, ptr);
}

// A signalling NaN with a payload no computation produces: any write over a guard shows.
constexpr uint32_t guardPattern = 0x7FA5A5A5;

float guardValue()
{
    float value;
    std::memcpy(&value, &guardPattern, sizeof value);
    return value;
}


constexpr int32_t maxDescribedPins = 4096;

}  // namespace

Instance::Instance(const ModuleLibrary& library_, const InstanceOptions& options_)
    : library(library_), options(options_), clock(options_.startClock)
{
}

Instance::~Instance()
{
    if (alive())
        close();
}

std::unique_ptr<Instance> Instance::create(const ModuleLibrary& library, const InstanceOptions& options,
                                           std::string& error)
{
    std::unique_ptr<Instance> instance(new Instance(library, options));
    const host::HostCallback callback = options.withCallback ? &hostCallback : nullptr;
    if (library.generation() == Generation::factoryExport) {
        static int32_t hostValues = 0;
        instance->record = library.makeModule(0, 1, callback, ++hostValues);
    } else {
        instance->record = library.entryMain(callback);
    }
    if (!instance->record) {
        error = library.path() + ": the module library made no instance";
        return nullptr;
    }
    registry()[instance->record] = instance.get();
    instance->reloadProcessEntry();

    instance->dispatch(2, 0, 0, nullptr, options.sampleRate);
    instance->dispatch(3, 0, options.blockSize);
    if (!instance->describePins(error))
        return nullptr;
    return instance;
}

bool Instance::describePins(std::string& error)
{
    for (int32_t pin = 0; pin < maxDescribedPins; ++pin) {
        host::PinDescription d;
        std::memset(&d, 0, sizeof d);
        if (dispatch(6, pin, 0, &d) == 0)
            break;
        PinInfo info;
        info.index = pin;
        info.name = d.name ? d.name : "";
        info.direction = d.direction;
        info.datatype = d.datatype;
        info.defaultText = d.defaultText ? d.defaultText : "";
        info.extraText = d.extraText ? d.extraText : "";
        info.flags = d.flags;
        info.variable = d.variable;
        pinTable.push_back(info);
    }
    if (pinTable.size() == static_cast<size_t>(maxDescribedPins)) {
        error = library.path() + ": the module describes too many pins";
        return false;
    }

    const size_t guarded = static_cast<size_t>(options.blockSize) + 2 * static_cast<size_t>(options.guardFloats);
    untouchedGuard.assign(static_cast<size_t>(options.guardFloats), guardValue());
    buffers.resize(pinTable.size());
    texts.resize(pinTable.size());
    statuses.assign(pinTable.size(), 0);
    for (const PinInfo& pin : pinTable) {
        if (pin.datatype != host::datatypeSignal)
            continue;
        std::vector<float>& storage = buffers[static_cast<size_t>(pin.index)];
        storage.assign(guarded, 0.0f);
        for (int32_t i = 0; i < options.guardFloats; ++i) {
            storage[static_cast<size_t>(i)] = guardValue();
            storage[guarded - 1 - static_cast<size_t>(i)] = guardValue();
        }
        if (pin.variable) {
            float* start = storage.data() + options.guardFloats;
            std::memcpy(pin.variable, &start, sizeof start);
        }
    }
    return true;
}

void Instance::reloadProcessEntry()
{
    if (library.generation() == Generation::factoryExport)
        factoryProcess = static_cast<host::factory::ModuleRecord*>(record)->process;
}

int32_t Instance::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt)
{
    if (!record)
        return 0;
    int32_t result;
    if (library.generation() == Generation::factoryExport) {
        auto* r = static_cast<host::factory::ModuleRecord*>(record);
        result = r->dispatcher(r, opcode, index, value, ptr, opt);
    } else {
        auto* r = static_cast<host::entry::ModuleRecord*>(record);
        result = r->dispatcher(r, opcode, index, value, ptr, opt);
    }
    if (opcode == 1) {  // the module destroyed itself: its record is gone
        registry().erase(record);
        record = nullptr;
    }
    return result;
}

size_t Instance::liveCount()
{
    return registry().size();
}

void Instance::open()
{
    dispatch(0);
}

void Instance::close()
{
    dispatch(1);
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
    if (pin < 0 || static_cast<size_t>(pin) >= buffers.size() || buffers[static_cast<size_t>(pin)].empty())
        return nullptr;
    return buffers[static_cast<size_t>(pin)].data() + options.guardFloats;
}

bool Instance::guardsIntact() const
{
    // Compared as bytes against an untouched guard: validators call this after every call.
    const std::vector<float>& untouched = untouchedGuard;
    const size_t bytes = untouched.size() * sizeof(float);
    for (const std::vector<float>& storage : buffers) {
        if (storage.empty() || bytes == 0)
            continue;
        if (std::memcmp(storage.data(), untouched.data(), bytes) != 0 ||
            std::memcmp(storage.data() + storage.size() - untouched.size(), untouched.data(), bytes) != 0)
            return false;
    }
    return true;
}

int32_t Instance::outputStatus(int32_t pin) const
{
    return pin >= 0 && static_cast<size_t>(pin) < statuses.size() ? statuses[static_cast<size_t>(pin)] : 0;
}

void Instance::setEnum(int32_t pin, int16_t index, int32_t status)
{
    if (library.generation() == Generation::entryPoint) {
        announceAt(pin, status, index, clock);
        return;
    }
    const PinInfo& info = pinTable.at(static_cast<size_t>(pin));
    if (info.variable)
        std::memcpy(info.variable, &index, sizeof index);
    announce(pin, status);
}

void Instance::setText(int32_t pin, const std::string& text, int32_t status)
{
    texts.at(static_cast<size_t>(pin)) = text;
    if (library.generation() == Generation::entryPoint)
        announceAt(pin, status, 0, clock);
    else
        announce(pin, status);
}

void Instance::announce(int32_t pin, int32_t status)
{
    if (library.generation() == Generation::entryPoint) {
        announceAt(pin, status, 0, clock);
        return;
    }
    sendEvent(host::ModuleEvent{static_cast<int32_t>(clock), host::eventPinStatus, status, 0,
                                static_cast<uintptr_t>(pin)});
}

void Instance::announceAt(int32_t pin, int32_t status, int32_t value, uint32_t time)
{
    sendEvent(host::ModuleEvent{static_cast<int32_t>(time), host::eventPinStatus, status, value,
                                static_cast<uintptr_t>(pin)});
}

void Instance::sendEvent(const host::ModuleEvent& event)
{
    if (!record)
        return;
    host::ModuleEvent copy = event;
    if (library.generation() == Generation::factoryExport) {
        auto* r = static_cast<host::factory::ModuleRecord*>(record);
        r->event(r->object, &copy);
    } else {
        dispatch(7, 0, 0, &copy);
    }
}

void Instance::process(int32_t offset, int32_t count)
{
    if (!record)
        return;
    bufferBaseClock = clock - static_cast<uint32_t>(offset);
    // Without a callback the module cannot announce a new routine (opcode 22): read the record.
    if (!options.withCallback)
        reloadProcessEntry();
    if (library.generation() == Generation::factoryExport) {
        factoryProcess(static_cast<host::factory::ModuleRecord*>(record)->object, offset, count);
    } else {
        auto* r = static_cast<host::entry::ModuleRecord*>(record);
        r->process(r, offset, count);
    }
    if (count > 0)
        clock += static_cast<uint32_t>(count);
}

int32_t Instance::answer(int32_t opcode, int32_t index, int32_t value, void* ptr)
{
    requestLog.push_back(HostRequest{opcode, index, value, reinterpret_cast<uintptr_t>(ptr)});
    const bool pinInRange = index >= 0 && static_cast<size_t>(index) < pinTable.size();
    switch (static_cast<host::HostOpcode>(opcode)) {
    case host::HostOpcode::setPinStatus:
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
            const size_t n = std::min(text.size(), static_cast<size_t>(value) - 1);
            std::memcpy(ptr, text.data(), n);
            static_cast<char*>(ptr)[n] = '\0';
        }
        return 0;
    case host::HostOpcode::processRoutineChanged:
        ++routineChanges;
        reloadProcessEntry();
        return 0;
    default:
        return 0;
    }
}

}  // namespace modhost
