/*
 * Drives a module made by the library's main export. Everything but processing passes through the
 * record's single dispatcher; process calls its own entry directly. The event's time stamp carries
 * a change's position, so a block is never cut here.
 */
#include "modhost/lib/EntryPointBinding.h"

namespace modhost {

namespace {

using host::entry::DispatcherOpcode;

int32_t code(DispatcherOpcode opcode)
{
    return static_cast<int32_t>(opcode);
}

}  // namespace

EntryPointBinding::EntryPointBinding(const ModuleLibrary& library)
    : ModuleBinding(commonOpcodes<DispatcherOpcode>()), library(library)
{
}

bool EntryPointBinding::make(host::HostCallback callback)
{
    moduleRecord = library.entryMain(callback);
    return moduleRecord != nullptr;
}

int32_t EntryPointBinding::callDispatcher(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt)
{
    return typed()->dispatcher(typed(), opcode, index, value, ptr, opt);
}

bool EntryPointBinding::describeModule(host::ModuleProperties& properties)
{
    return dispatch(code(DispatcherOpcode::getModuleInfo), 0, 0, &properties, 0.0f) != 0;
}

void EntryPointBinding::sendEvent(host::ModuleEvent& event)
{
    dispatch(code(DispatcherOpcode::addEvent), 0, 0, &event, 0.0f);
}

void EntryPointBinding::tellChoice(const PinInfo& pin, int16_t index, int32_t status, uint32_t time)
{
    // The index travels inside the event, so the pin's variable is not written here.
    host::ModuleEvent event{static_cast<int32_t>(time), host::eventPinStatus, status, index,
                            static_cast<uintptr_t>(pin.index)};
    sendEvent(event);
}

void EntryPointBinding::process(int32_t offset, int32_t count)
{
    // The record is null before make and after the module destroyed itself; processing then does
    // nothing.
    if (moduleRecord)
        typed()->process(typed(), offset, count);
}

void EntryPointBinding::runBlock(const std::vector<PinChange>& changes, int32_t count, const Tell& tell, const Run& run)
{
    // The module queues each change by its time and splits the block there itself.
    if (count <= 0)
        return;
    // Every change is told before the one run, while the clock still stands at the block's start.
    // Changes at 0 and 64 of a 256-sample block are told 0 and 64 ahead, then run(0, 256) follows.
    for (const PinChange& change : changes)
        tell(change, change.offset);
    run(0, count);
}

}  // namespace modhost
