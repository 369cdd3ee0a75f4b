#include "modhost/lib/EntryPointBinding.h"

namespace modhost {

namespace {

using host::entry::DispatcherOpcode;

int32_t code(DispatcherOpcode opcode)
{
    return static_cast<int32_t>(opcode);
}

}  // namespace

bool EntryPointBinding::make(host::HostCallback callback)
{
    moduleRecord = library.entryMain(callback);
    return moduleRecord != nullptr;
}

int32_t EntryPointBinding::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt)
{
    if (!moduleRecord)
        return 0;
    const int32_t result = typed()->dispatcher(typed(), opcode, index, value, ptr, opt);
    if (opcode == code(DispatcherOpcode::close))
        moduleRecord = nullptr;
    return result;
}

void EntryPointBinding::open()
{
    dispatch(code(DispatcherOpcode::open), 0, 0, nullptr, 0.0f);
}

void EntryPointBinding::close()
{
    dispatch(code(DispatcherOpcode::close), 0, 0, nullptr, 0.0f);
}

void EntryPointBinding::setSampleRate(float rate)
{
    dispatch(code(DispatcherOpcode::setSampleRate), 0, 0, nullptr, rate);
}

void EntryPointBinding::setBlockSize(int32_t samples)
{
    dispatch(code(DispatcherOpcode::setBlockSize), 0, samples, nullptr, 0.0f);
}

bool EntryPointBinding::describePin(int32_t pin, host::PinDescription& description)
{
    return dispatch(code(DispatcherOpcode::getPinProperties), pin, 0, &description, 0.0f) != 0;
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
    host::ModuleEvent event{static_cast<int32_t>(time), host::eventPinStatus, status, index,
                            static_cast<uintptr_t>(pin.index)};
    sendEvent(event);
}

void EntryPointBinding::process(int32_t offset, int32_t count)
{
    if (moduleRecord)
        typed()->process(typed(), offset, count);
}

}  // namespace modhost
