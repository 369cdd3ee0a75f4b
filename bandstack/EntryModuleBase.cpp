/*
 * Turns the host's two C entry points into virtual calls on the module object and interleaves
 * time-stamped events with runs of the sample routine. Opening takes the host's clock and builds
 * the plugs; host events and deferred calls then wait in one queue, which processBlock empties as
 * sampleClock reaches their times. sampleClock moves on only by the samples the routine was given,
 * until open or resume reads it from the host again.
 */
#include "bandstack/EntryModuleBase.h"

#include "host/HostRequest.h"
#include "host/SharedDispatch.h"

#include <new>

namespace bandstack {

using host::entry::DispatcherOpcode;

// The record stores this object's address, so the object must stay where it was constructed. The
// null routine stands in from the start, so a block processed before setProcessRoutine still has
// something to call.
EntryModuleBase::EntryModuleBase(host::HostCallback hostCallback)
    : hostCallback(hostCallback), record{}, sampleClock(0), processRoutine(&EntryModuleBase::nullRoutine)
{
    record.dispatcher = &EntryModuleBase::dispatcherEntry;
    record.object = this;
    record.one = 1;
    record.process = &EntryModuleBase::processEntry;
    record.magic = host::entry::moduleRecordMagic;
}

EntryModuleBase::~EntryModuleBase() = default;

int32_t MODULE_CDECL EntryModuleBase::dispatcherEntry(ModuleRecord* record, int32_t opcode, int32_t index,
                                                      int32_t value, void* ptr, float opt) noexcept
{
    EntryModuleBase* const module = host::moduleOf<EntryModuleBase>(record);
    if (module == nullptr)
        return 0;
    // dispatch runs first, while the object is whole, so the derived class's close() is reached.
    // The record is a member and goes with the object: neither may be touched after the delete.
    if (static_cast<DispatcherOpcode>(opcode) == DispatcherOpcode::close) {
        module->dispatch(opcode, index, value, ptr, opt);
        delete module;
        return 1;
    }
    return module->dispatch(opcode, index, value, ptr, opt);
}

void MODULE_CDECL EntryModuleBase::processEntry(ModuleRecord* record, int32_t bufferOffset,
                                                int32_t sampleCount) noexcept
{
    if (EntryModuleBase* const module = host::moduleOf<EntryModuleBase>(record))
        module->processBlock(bufferOffset, sampleCount);
}

// Segments end exactly at event times. Times count as distances from the clock on the wrapping
// 32-bit clock: an event less than 2^31 samples ahead lies in the future, any other is late and is
// handled at the start of the block, before any sample of it, instead of being read as an event
// almost 2^32 samples away.
void EntryModuleBase::processBlock(int32_t bufferOffset, int32_t sampleCount) noexcept
{
    if (sampleCount <= 0)
        return;
    uint32_t remaining = static_cast<uint32_t>(sampleCount);
    while (QueuedEvent* event = eventQueue.front()) {
        // The unsigned subtraction wraps: with the clock at 4294967290 and an event at time 4 the
        // distance is 10, not a large negative number.
        const int32_t distance = static_cast<int32_t>(event->time - sampleClock);
        if (distance > 0) {
            const uint32_t segment = static_cast<uint32_t>(distance);
            // An event exactly at the block's end waits for the next block, so remaining never
            // drops to 0 here. With 64 samples from clock 0 and events at 10 and 64, the routine
            // runs 10 samples, the first event is handled, then 54 >= 54 ends the loop and the
            // last 54 run.
            if (segment >= remaining)
                break;
            runRoutine(bufferOffset, distance);
            bufferOffset += distance;
            remaining -= segment;
            sampleClock += segment;
        }
        // Taken off the queue before handling, so a handler may queue further events; one due at
        // this same clock is still handled before the next sample.
        eventQueue.popFront();
        handleEvent(event);
        EventQueue::release(event);
    }
    runRoutine(bufferOffset, static_cast<int32_t>(remaining));
    sampleClock += remaining;
}

int32_t EntryModuleBase::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) noexcept
{
    // The test is whether there is an answer, so a shared opcode answered with 0 does not fall
    // through to the switch.
    if (const auto answer = host::dispatchSharedOpcode<DispatcherOpcode>(*this, opcode, index, value, ptr, opt))
        return *answer;
    switch (static_cast<DispatcherOpcode>(opcode)) {
    case DispatcherOpcode::close:
        close();
        return 0;
    case DispatcherOpcode::queryOpcode4:
        return queryOpcode4(ptr) ? 1 : 0;
    case DispatcherOpcode::queryOpcode5:
        return queryOpcode5(ptr) ? 1 : 0;
    case DispatcherOpcode::addEvent:
        if (ptr != nullptr)
            addEvent(*static_cast<const host::ModuleEvent*>(ptr));
        return 0;
    case DispatcherOpcode::resume:
        resume();
        return 0;
    case DispatcherOpcode::getModuleInfo:
        return getModuleInfo(static_cast<host::ModuleProperties*>(ptr)) ? 1 : 0;
    default:
        return 0;
    }
}

void EntryModuleBase::open() noexcept
{
    sampleClock = static_cast<uint32_t>(hostRequest(host::HostOpcode::getSampleClock, 0, 0, nullptr));
    buildPlugs();
}

int32_t EntryModuleBase::handleEvent(QueuedEvent* event) noexcept
{
    switch (event->kind) {
    case host::eventPinStatus: {
        Plug* const plug = plugs.atEventPin(event->extra);
        return plug != nullptr ? plug->applyUpdate(event->value1, event->value2) : 0;
    }
    case host::eventData:
        handleDataEvent(event->time, event->value1);
        return 0;
    case host::eventDeferredCall: {
        DeferredCall* const call = event->deferredCall;
        if (call == nullptr)
            return 0;
        // The call is owned here from now on: the event is emptied first, so its release
        // afterwards finds no pointer to a call that was already deleted.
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

void EntryModuleBase::resume() noexcept
{
    // Queued events keep their times; those the new clock has passed are handled at the start of
    // the next block.
    sampleClock = static_cast<uint32_t>(hostRequest(host::HostOpcode::getSampleClock, 0, 0, nullptr));
}

int32_t EntryModuleBase::hostRequest(host::HostOpcode opcode, int32_t index, int32_t value, void* ptr,
                                     float opt) noexcept
{
    return host::hostRequest(hostCallback, &record, opcode, index, value, ptr, opt);
}

QueuedEvent* EntryModuleBase::addEvent(const host::ModuleEvent& event) noexcept
{
    // The call pointer stays null whatever the host sent, so a host event of the deferred-call
    // kind does nothing in handleEvent.
    auto* queued = new (std::nothrow) QueuedEvent{
        static_cast<uint32_t>(event.time), event.kind, event.value1, event.value2, event.extra, nullptr, nullptr};
    if (queued != nullptr)
        eventQueue.insert(queued);
    return queued;
}

bool EntryModuleBase::scheduleCall(uint32_t clock, DeferredCall::Operation operation) noexcept
{
    if (operation == nullptr)
        return false;
    auto* call = new (std::nothrow) DeferredCall{this, operation};
    if (call == nullptr)
        return false;
    auto* queued = new (std::nothrow)
        QueuedEvent{clock, host::eventDeferredCall, 0, 0, reinterpret_cast<uintptr_t>(call), call, nullptr};
    if (queued == nullptr) {
        // No event took ownership of the call, so it is freed here.
        delete call;
        return false;
    }
    eventQueue.insert(queued);
    return true;
}

void EntryModuleBase::setProcessRoutine(ProcessRoutine routine) noexcept
{
    // Never null, so runRoutine calls it unchecked.
    processRoutine = routine != nullptr ? routine : &EntryModuleBase::nullRoutine;
}

void EntryModuleBase::nullRoutine(int32_t, int32_t) {}

void EntryModuleBase::runRoutine(int32_t bufferOffset, int32_t sampleCount)
{
    (this->*processRoutine)(bufferOffset, sampleCount);
}

// Pins are counted by asking until the first false, then described again one by one into the
// plugs. When no storage is left for the plugs, the module runs with none: pin updates are then
// ignored. A pin that answers false the second time leaves its plug and the later ones unbound.
void EntryModuleBase::buildPlugs() noexcept
{
    // One record serves every query, so a field a pin leaves unwritten keeps an earlier pin's
    // value.
    host::PinDescription description{};
    int32_t              count = 0;
    // The bound keeps the count from overflowing if getPinProperties never answers false.
    while (count < INT32_MAX && getPinProperties(count, &description))
        ++count;
    plugs.make(count);
    for (int32_t pin = 0; pin < plugs.count(); ++pin) {
        if (!getPinProperties(pin, &description))
            break;
        plugs.slot(pin).bind(this, pin, description.datatype, description.variable);
    }
}

}  // namespace bandstack
