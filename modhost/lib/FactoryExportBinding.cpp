#include "modhost/lib/FactoryExportBinding.h"

#include <cstring>

namespace modhost {

FactoryExportBinding::FactoryExportBinding(const ModuleLibrary& library)
    : ModuleBinding(commonOpcodes<host::factory::DispatcherOpcode>()), library(library)
{
}

bool FactoryExportBinding::make(host::HostCallback callback)
{
    // Each instance gets a host value of its own.
    static int32_t hostValues = 0;
    moduleRecord = library.makeModule(0, host::factory::makeModuleSelector, callback, ++hostValues);
    return moduleRecord != nullptr;
}

int32_t FactoryExportBinding::callDispatcher(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt)
{
    return typed()->dispatcher(typed(), opcode, index, value, ptr, opt);
}

bool FactoryExportBinding::describeModule(host::ModuleProperties& properties)
{
    return library.getModuleProperties(0, &properties) != 0;
}

void FactoryExportBinding::sendEvent(host::ModuleEvent& event)
{
    // The event entry bypasses dispatch, so the null check has to be made here.
    if (moduleRecord)
        typed()->event(typed()->object, &event);
}

void FactoryExportBinding::tellChoice(const PinInfo& pin, int16_t index, int32_t status, uint32_t time)
{
    // The host writes the value before it tells; the event carries the status only.
    if (pin.variable)
        std::memcpy(pin.variable, &index, sizeof index);
    host::ModuleEvent event{static_cast<int32_t>(time), host::eventPinStatus, status, 0,
                            static_cast<uintptr_t>(pin.index)};
    sendEvent(event);
}

void FactoryExportBinding::process(int32_t offset, int32_t count)
{
    // The record holds the current routine at every call, announced or not.
    if (moduleRecord)
        typed()->process(typed()->object, offset, count);
}

void FactoryExportBinding::runBlock(const std::vector<PinChange>& changes, int32_t count, const Tell& tell,
                                    const Run& run)
{
    // The module applies a change the moment it is told: the block is split at every change.
    int32_t done = 0;
    size_t  next = 0;
    while (done < count) {
        // With changes at 0, 100 and 100 in a block of 256: tell the first, run [0, 100), tell the
        // other two, run [100, 256). Each is told when done has reached its offset, so its ahead
        // is 0.
        while (next < changes.size() && changes[next].offset <= done) {
            const PinChange& change = changes[next++];
            tell(change, change.offset - done);
        }
        const int32_t end = next < changes.size() ? changes[next].offset : count;
        run(done, end);
        done = end;
    }
}

}  // namespace modhost
