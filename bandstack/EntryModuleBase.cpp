#include "bandstack/EntryModuleBase.h"

#include <new>

namespace bandstack {

namespace {

enum DispatchOpcode : uint32_t {
    dispatchOpen = 0,
    dispatchClose = 1,
    dispatchSetSampleRate = 2,
    dispatchSetBlockSize = 3,
    dispatchQuery4 = 4,
    dispatchQuery5 = 5,
    dispatchGetPinProperties = 6,
    dispatchAddEvent = 7,
    dispatchResume = 8,
    dispatchGetModuleInfo = 9,
};

constexpr float   initialSampleRate = 44100.0f;
constexpr int32_t initialBlockSize = 1024;

}  // namespace

EntryModuleBase::EntryModuleBase(host::HostCallback callback)
    : hostCallback(callback),
      record{},
      sampleRate(initialSampleRate),
      blockSize(initialBlockSize),
      plugs(nullptr),
      builtPlugCount(0),
      sampleClock(0),
      processRoutine(&EntryModuleBase::nullRoutine)
{
    record.dispatcher = &EntryModuleBase::dispatcherEntry;
    record.object = this;
    record.one = 1;
    record.process = &EntryModuleBase::processEntry;
    record.magic = moduleRecordMagic;
}

EntryModuleBase::~EntryModuleBase()
{
    releasePlugs();
}

int32_t MODULE_CDECL EntryModuleBase::dispatcherEntry(ModuleRecord* record, int32_t opcode, int32_t index,
                                                      int32_t value, void* ptr, float opt)
{
    if (record == nullptr)
        return 0;
    auto* module = static_cast<EntryModuleBase*>(record->object);
    if (static_cast<uint32_t>(opcode) == dispatchClose) {
        module->dispatch(opcode, index, value, ptr, opt);
        delete module;
        return 1;
    }
    return module->dispatch(opcode, index, value, ptr, opt);
}

void MODULE_CDECL EntryModuleBase::processEntry(ModuleRecord* record, int32_t bufferOffset, int32_t sampleCount)
{
    if (record == nullptr)
        return;
    static_cast<EntryModuleBase*>(record->object)->processBlock(bufferOffset, sampleCount);
}

int32_t EntryModuleBase::onPlugStateChange(Plug*)
{
    return 0;
}

// Segments end exactly at event times. Times count as distances from the clock on the wrapping
// 32-bit clock: an event less than 2^31 samples ahead lies in the future, any other is late and is
// handled at the start of the block, before any sample of it, instead of being read as an event
// almost 2^32 samples away.
void EntryModuleBase::processBlock(int32_t bufferOffset, int32_t sampleCount)
{
    if (sampleCount <= 0)
        return;
    uint32_t remaining = static_cast<uint32_t>(sampleCount);
    while (QueuedEvent* event = eventQueue.front()) {
        const int32_t distance = static_cast<int32_t>(event->time - sampleClock);
        if (distance > 0) {
            const uint32_t segment = static_cast<uint32_t>(distance);
            if (segment >= remaining)
                break;
            runRoutine(bufferOffset, distance);
            bufferOffset += distance;
            remaining -= segment;
            sampleClock += segment;
        }
        eventQueue.popFront();
        handleEvent(event);
        EventQueue::release(event);
    }
    runRoutine(bufferOffset, static_cast<int32_t>(remaining));
    sampleClock += remaining;
}

int32_t EntryModuleBase::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt)
{
    switch (static_cast<uint32_t>(opcode)) {
    case dispatchOpen:
        open();
        return 0;
    case dispatchClose:
        close();
        return 0;
    case dispatchSetSampleRate:
        setSampleRate(opt);
        return 0;
    case dispatchSetBlockSize:
        setBlockSize(value);
        return 0;
    case dispatchQuery4:
        return queryOpcode4(ptr) ? 1 : 0;
    case dispatchQuery5:
        return queryOpcode5(ptr) ? 1 : 0;
    case dispatchGetPinProperties:
        return getPinProperties(index, static_cast<host::PinDescription*>(ptr)) ? 1 : 0;
    case dispatchAddEvent:
        if (ptr != nullptr)
            addEvent(*static_cast<const host::ModuleEvent*>(ptr));
        return 0;
    case dispatchResume:
        resume();
        return 0;
    case dispatchGetModuleInfo:
        return getModuleInfo(static_cast<host::ModuleProperties*>(ptr)) ? 1 : 0;
    default:
        return 0;
    }
}

void EntryModuleBase::open()
{
    sampleClock = static_cast<uint32_t>(hostRequest(host::HostOpcode::getSampleClock, 0, 0, nullptr));
    buildPlugs();
}

void EntryModuleBase::close() {}

void EntryModuleBase::spareHook(int32_t, int32_t) {}

void EntryModuleBase::setSampleRate(float rate)
{
    sampleRate = rate;
}

void EntryModuleBase::setBlockSize(int32_t size)
{
    blockSize = size;
}

float EntryModuleBase::getSampleRate()
{
    return sampleRate;
}

int32_t EntryModuleBase::getBlockSize()
{
    return blockSize;
}

int32_t EntryModuleBase::handleEvent(QueuedEvent* event)
{
    switch (event->kind) {
    case host::eventPinStatus: {
        // An index the module has no plug for (or any index before open) is the host's mistake.
        if (event->extra >= static_cast<uintptr_t>(builtPlugCount))
            return 0;
        return plugs[event->extra].applyUpdate(event->value1, event->value2);
    }
    case host::eventData:
        handleDataEvent(event->time, event->value1);
        return 0;
    case host::eventDeferredCall: {
        DeferredCall* const call = event->deferredCall;
        if (call == nullptr)
            return 0;
        event->deferredCall = nullptr;
        event->extra = 0;
        (call->target->*call->operation)();
        delete call;
        return 0;
    }
    default:
        return 0;
    }
}

bool EntryModuleBase::getModuleInfo(host::ModuleProperties*)
{
    return false;
}

bool EntryModuleBase::getPinProperties(int32_t, host::PinDescription*)
{
    return false;
}

bool EntryModuleBase::queryOpcode5(void*)
{
    return false;
}

bool EntryModuleBase::queryOpcode4(void*)
{
    return false;
}

void EntryModuleBase::resume()
{
    sampleClock = static_cast<uint32_t>(hostRequest(host::HostOpcode::getSampleClock, 0, 0, nullptr));
}

void EntryModuleBase::handleDataEvent(uint32_t, int32_t) {}

int32_t EntryModuleBase::hostRequest(host::HostOpcode opcode, int32_t index, int32_t value, void* ptr, float opt)
{
    if (hostCallback == nullptr)
        return 0;
    return hostCallback(&record, static_cast<int32_t>(opcode), index, value, ptr, opt);
}

QueuedEvent* EntryModuleBase::addEvent(const host::ModuleEvent& event)
{
    auto* queued = new (std::nothrow) QueuedEvent{static_cast<uint32_t>(event.time),
                                                  event.kind,
                                                  event.value1,
                                                  event.value2,
                                                  event.extra,
                                                  nullptr,
                                                  nullptr};
    if (queued != nullptr)
        eventQueue.insert(queued);
    return queued;
}

bool EntryModuleBase::scheduleCall(uint32_t clock, DeferredCall::Operation operation)
{
    if (operation == nullptr)
        return false;
    auto* call = new (std::nothrow) DeferredCall{this, operation};
    if (call == nullptr)
        return false;
    auto* queued = new (std::nothrow)
        QueuedEvent{clock, host::eventDeferredCall, 0, 0, reinterpret_cast<uintptr_t>(call), call, nullptr};
    if (queued == nullptr) {
        delete call;
        return false;
    }
    eventQueue.insert(queued);
    return true;
}

void EntryModuleBase::setProcessRoutine(ProcessRoutine routine)
{
    processRoutine = routine != nullptr ? routine : &EntryModuleBase::nullRoutine;
}

Plug* EntryModuleBase::plugAt(int32_t index) const
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(builtPlugCount))
        return nullptr;
    return &plugs[index];
}

void EntryModuleBase::nullRoutine(int32_t, int32_t) {}

void EntryModuleBase::runRoutine(int32_t bufferOffset, int32_t sampleCount)
{
    (this->*processRoutine)(bufferOffset, sampleCount);
}

// Pins are counted by asking until the first false, then described again one by one into the
// plugs. When no storage is left for the plugs, the module runs with none: pin updates are then
// ignored.
void EntryModuleBase::buildPlugs()
{
    releasePlugs();
    host::PinDescription description{};
    int32_t count = 0;
    while (count < INT32_MAX && getPinProperties(count, &description))
        ++count;
    if (count == 0)
        return;
    plugs = new (std::nothrow) Plug[static_cast<size_t>(count)];
    if (plugs == nullptr)
        return;
    for (int32_t pin = 0; pin < count; ++pin) {
        if (!getPinProperties(pin, &description))
            break;
        plugs[pin].bind(this, pin, description.datatype, description.variable);
        builtPlugCount = pin + 1;
    }
}

void EntryModuleBase::releasePlugs()
{
    delete[] plugs;
    plugs = nullptr;
    builtPlugCount = 0;
}

}  // namespace bandstack
