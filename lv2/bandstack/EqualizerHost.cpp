#include "lv2/bandstack/EqualizerHost.h"

#include "bandstack/Entry.h"
#include "host/ModuleEvent.h"
#include "host/PinDescription.h"
#include "lv2/common/DefaultFloatEnvironment.h"
#include "lv2/common/HostCalls.h"
#include "lv2/common/RecordRegistry.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lv2 {

namespace {

using Opcode = host::entry::DispatcherOpcode;

int32_t MODULE_CDECL hostCallback(void* record, int32_t opcode, int32_t, int32_t, void*, float)
{
    auto* host = static_cast<EqualizerHost*>(registry().find(record));
    return host ? host->answer(opcode) : 0;
}

}  // namespace

EqualizerHost::EqualizerHost(int32_t capacity) : blockCapacity(capacity) {}

std::unique_ptr<EqualizerHost> EqualizerHost::open(double sampleRate, int32_t capacity)
{
    std::unique_ptr<EqualizerHost> host(new (std::nothrow) EqualizerHost(capacity));
    if (!host)
        return nullptr;
    {
        const DefaultFloatEnvironment environment;
        host->record = entryMain(&hostCallback);
    }
    if (!host->record || !admit<Opcode>(registry(), host->record, host.get(), sampleRate, capacity) ||
        !host->describePins())
        return nullptr;
    dispatchTo(host->record, Opcode::open);
    host->tell(Equalizer::inputPin, host::pinStatusRunning);
    for (int32_t pin = Equalizer::firstControlPin; pin <= Equalizer::lastControlPin; ++pin)
        host->tell(pin, host::pinStatusChanged);
    // One silent sample takes the queued events out of the equalizer here, so that the audio
    // thread never frees them. Silence through sections at rest leaves them at rest, and every
    // control pin reads 0.0, which the equalizer takes as no change: its first block proper
    // designs the bands as it would have.
    float silence = 0.0f;
    host->process(&silence, &silence, 1);
    return host;
}

EqualizerHost::~EqualizerHost()
{
    if (!record)
        return;
    dispatchTo(record, Opcode::close);
    registry().remove(record);
}

// Reads every pin's description and hands each control its buffer; the audio pins get theirs with
// every block.
bool EqualizerHost::describePins()
{
    return describeExactly(record, Opcode::getPinProperties, pinCount,
                           [this](int32_t pin, const host::PinDescription& d) {
                               if (!d.variable || d.datatype != host::datatypeSignal)
                                   return false;
                               variables[pin] = d.variable;
                               if (pin >= Equalizer::firstControlPin && pin <= Equalizer::lastControlPin) {
                                   giveBuffer(d.variable, controls[pin], blockCapacity);
                               }
                               return true;
                           });
}

// A status event at the present clock; the equalizer applies it before the next block's first sample.
void EqualizerHost::tell(int32_t pin, int32_t status)
{
    host::ModuleEvent event{static_cast<int32_t>(clock), host::eventPinStatus, status, 0, static_cast<uintptr_t>(pin)};
    dispatchTo(record, Opcode::addEvent, 0, 0, &event);
}

void EqualizerHost::setControl(int32_t pin, float value)
{
    std::fill(controls[pin].begin(), controls[pin].end(), value);
}

void EqualizerHost::process(const float* in, float* out, int32_t count)
{
    const float* const input = in;
    std::memcpy(variables[Equalizer::inputPin], &input, sizeof input);
    std::memcpy(variables[Equalizer::outputPin], &out, sizeof out);
    {
        const DefaultFloatEnvironment environment;
        record->process(record, 0, count);
    }
    clock += static_cast<uint32_t>(count);
}

int32_t EqualizerHost::answer(int32_t opcode)
{
    return static_cast<host::HostOpcode>(opcode) == host::HostOpcode::getSampleClock ? static_cast<int32_t>(clock) : 0;
}

}  // namespace lv2
