/*
 * Joins the plain function entries a host calls to the virtual operations a module overrides. The
 * constructor fills the record with those entries and the object's address; dispatcher calls then
 * reach dispatch through the record, and events reach handleEvent through the object. Requests to
 * the host leave by hostRequest. The process routine is kept both in the object and in the record,
 * and setProcessRoutine changes the two together. Pin events find a plug only after open has built
 * the table.
 */
#include "tapedeck/FileModuleBase.h"

#include "host/HostRequest.h"
#include "host/SharedDispatch.h"

#include <cstring>

namespace tapedeck {

namespace {

using host::factory::DispatcherOpcode;
using host::factory::ProcessRoutineInfo;

// Shared by every instance of the library; each getProcessRoutineInfo request rewrites it.
ProcessRoutineInfo processRoutineInfo;

// pinFlagKeepPlug outweighs pinFlagNoPlug: a pin with both flags takes a plug, one with
// pinFlagNoPlug alone does not.
bool takesPlug(uint32_t flags)
{
    return !(flags & host::pinFlagNoPlug) || (flags & host::pinFlagKeepPlug);
}

// A member routine of the module named by a kind-21 event; it takes no arguments.
using CallRequest = void(MODULE_CDECL*)(void* object);

}  // namespace

FileModuleBase::FileModuleBase(host::HostCallback hostCallback, int32_t hostValue) : hostCallback(hostCallback)
{
    // Must come before the fields below are set; those not set here stay zero.
    std::memset(&record, 0, sizeof record);
    processRoutine = ProcessRoutine{&FileModuleBase::nullRoutine, {0, 0, 0}};
    // Written directly, because setProcessRoutine would already send the host a request during
    // construction.
    record.process = processRoutine.address;
    record.magic = host::factory::moduleRecordMagic;
    record.object = this;
    record.dispatcher = &FileModuleBase::dispatcherEntry;
    record.event = &FileModuleBase::eventEntry;
    record.hostValue = hostValue;
    record.one = 1;
}

FileModuleBase::~FileModuleBase() = default;

int32_t MODULE_CDECL FileModuleBase::dispatcherEntry(ModuleRecord* record, int32_t opcode, int32_t index, int32_t value,
                                                     void* ptr, float opt) noexcept
{
    FileModuleBase* const module = host::moduleOf<FileModuleBase>(record);
    return module != nullptr ? module->dispatch(opcode, index, value, ptr, opt) : 0;
}

// The host passes the object itself; a null one, or a null event, finds nothing to apply.
void MODULE_CDECL FileModuleBase::eventEntry(void* object, host::ModuleEvent* event) noexcept
{
    if (object != nullptr && event != nullptr)
        static_cast<FileModuleBase*>(object)->handleEvent(event);
}

int32_t MODULE_CDECL FileModuleBase::nullRoutine(void*, int32_t, int32_t) noexcept
{
    return 0;
}

int32_t FileModuleBase::hostRequest(host::HostOpcode opcode, int32_t index, int32_t value, void* ptr,
                                    float opt) noexcept
{
    return host::hostRequest(hostCallback, &record, opcode, index, value, ptr, opt);
}

void FileModuleBase::setProcessRoutine(const ProcessRoutine& routine) noexcept
{
    if (routine == processRoutine)
        return;
    processRoutine = routine;
    // The record changes before the host is told, so a host that reads it during the request finds
    // the new routine.
    record.process = routine.address;
    hostRequest(host::HostOpcode::processRoutineChanged, 0, 0, nullptr);
}

int32_t FileModuleBase::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) noexcept
{
    // Shared opcodes are answered first; the switch sees only those that gave no answer.
    if (const auto answer = host::dispatchSharedOpcode<DispatcherOpcode>(*this, opcode, index, value, ptr, opt))
        return *answer;
    switch (static_cast<DispatcherOpcode>(opcode)) {
    case DispatcherOpcode::close:
        close();
        // The record is part of the object and goes with it, so nothing may touch either after
        // this; dispatcherEntry only passes the answer on.
        delete this;
        return 1;
    case DispatcherOpcode::resume:
        resume();
        if (index > 0)
            resumeIndex(index);
        return 0;
    case DispatcherOpcode::miscRequest:
        // The operation takes the request's value first and its index second.
        miscRequest(value, index, ptr);
        return 0;
    case DispatcherOpcode::getProcessRoutineInfo:
        processRoutineInfo = ProcessRoutineInfo{1, static_cast<int32_t>(sizeof(ProcessRoutine)), &processRoutine, 0};
        return static_cast<int32_t>(reinterpret_cast<intptr_t>(&processRoutineInfo));
    default:
        return 0;
    }
}

void FileModuleBase::handleEvent(host::ModuleEvent* event) noexcept
{
    switch (event->kind) {
    case host::eventPinStatus:
        // The host writes the pin's value into its variable before it tells; the event carries
        // only the status.
        if (Plug* const plug = plugs.atEventPin(event->extra))
            plug->applyStatus(event->value1);
        return;
    case host::eventData:
        // The low 16 bits are read as a signed number: 0x1FFFF gives -1 and 0x8000 gives -32768.
        handleDataEvent(event->time, event->value1, static_cast<int16_t>(event->value2 & 0xFFFF));
        return;
    case host::eventCallRequest:
        // An event without a routine address is ignored.
        if (event->extra)
            reinterpret_cast<CallRequest>(event->extra)(this);
        return;
    default:
        return;
    }
}

void FileModuleBase::open() noexcept
{
    // An empty table counts as not yet built, so an open that got no plugs asks the host again
    // next time.
    if (plugs.count() == 0)
        buildPlugs();
}

void FileModuleBase::buildPlugs() noexcept
{
    const int32_t count = hostRequest(host::HostOpcode::getPinCount, 0, 0, nullptr);
    plugs.make(count);
    if (plugs.count() == 0)
        return;

    host::PinDescription description;
    auto                 query = [&](int32_t pin) {
        // Cleared for each pin, so no field is left over from the pin before.
        std::memset(&description, 0, sizeof description);
        return getPinProperties(pin, &description);
    };

    int32_t i = 0;
    int32_t lastPin = -1;
    // `j` runs over all pins and `i` over those that take a plug. If pin 1 of pins 0 to 4 takes
    // none, pins 0, 2, 3 and 4 fill slots 0 to 3. The loop ends when the host's count is reached
    // or a pin has no description.
    for (int32_t j = 0; i < count && query(j); ++j) {
        lastPin = j;
        if (takesPlug(description.flags)) {
            plugs.slot(i).bind(this, i, description.datatype, description.variable);
            ++i;
        }
    }
    // Either every slot is bound, or not even pin 0 was described and the slots stay unbound.
    if (i == count || lastPin < 0)
        return;

    // Fewer plug-taking pins than the host counts: a last pin that repeats serves the rest.
    if (!query(lastPin) || !(description.flags & host::pinFlagRepeats) || !takesPlug(description.flags))
        return;
    // With a count of 6 and four slots filled, slots 4 and 5 take the last pin's data type. They
    // get no variable, since the described one belongs to the plug already bound to it.
    for (; i < count; ++i)
        plugs.slot(i).bind(this, i, description.datatype, nullptr);
}

}  // namespace tapedeck
