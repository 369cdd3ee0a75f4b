#include "modhost/lib/FactoryExportBinding.h"

#include <cstring>

namespace modhost {

namespace {

using host::factory::DispatcherOpcode;

int32_t code(DispatcherOpcode opcode)
{
    return static_cast<int32_t>(opcode);
}

}  // namespace

bool FactoryExportBinding::make(host::HostCallback callback)
{
    // Every instance gets its own host value, as the host application hands them out.
    static int32_t hostValues = 0;
    moduleRecord = library.makeModule(0, 1, callback, ++hostValues);
    withCallback = callback != nullptr;
    processRoutineChanged();
    return moduleRecord != nullptr;
}

int32_t FactoryExportBinding::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt)
{
    if (!moduleRecord)
        return 0;
    const int32_t result = typed()->dispatcher(typed(), opcode, index, value, ptr, opt);
    if (opcode == code(DispatcherOpcode::close))
        moduleRecord = nullptr;
    return result;
}

void FactoryExportBinding::open()
{
    dispatch(code(DispatcherOpcode::open), 0, 0, nullptr, 0.0f);
}

void FactoryExportBinding::close()
{
    dispatch(code(DispatcherOpcode::close), 0, 0, nullptr, 0.0f);
}

void FactoryExportBinding::setSampleRate(float rate)
{
    dispatch(code(DispatcherOpcode::setSampleRate), 0, 0, nullptr, rate);
}

void FactoryExportBinding::setBlockSize(int32_t samples)
{
    dispatch(code(DispatcherOpcode::setBlockSize), 0, samples, nullptr, 0.0f);
}

bool FactoryExportBinding::describePin(int32_t pin, host::PinDescription& description)
{
    return dispatch(code(DispatcherOpcode::getPinProperties), pin, 0, &description, 0.0f) != 0;
}

bool FactoryExportBinding::describeModule(host::ModuleProperties& properties)
{
    return library.getModuleProperties(0, &properties) != 0;
}

void FactoryExportBinding::sendEvent(host::ModuleEvent& event)
{
    if (moduleRecord)
        typed()->event(typed()->object, &event);
}

void FactoryExportBinding::tellChoice(const PinInfo& pin, int16_t index, int32_t status, uint32_t time)
{
    // The host writes the value before it tells; the event carries the status only.
    if (pin.variable)
        std::memcpy(pin.variable, &index, sizeof index);
    host::ModuleEvent event{static_cast<int32_t>(time), host::eventPinStatus, status, 0, static_cast<uintptr_t>(pin.index)};
    sendEvent(event);
}

void FactoryExportBinding::process(int32_t offset, int32_t count)
{
    if (!moduleRecord)
        return;
    if (!withCallback)
        processRoutineChanged();
    processEntry(typed()->object, offset, count);
}

void FactoryExportBinding::processRoutineChanged()
{
    if (moduleRecord)
        processEntry = typed()->process;
}

}  // namespace modhost
