#include "lv2/tapedeck/PlayerHost.h"

#include "host/PinDescription.h"
#include "lv2/common/DefaultFloatEnvironment.h"
#include "lv2/common/HostCalls.h"
#include "lv2/common/RecordRegistry.h"
#include "tapedeck/Exports.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace lv2 {

namespace {

using Opcode = host::factory::DispatcherOpcode;
using Pin = PlayerHost::Pin;

// Opening and closing an instance change what all instances of the library share (its pitch
// table and the floating-point settings it records), so instances made on different threads, a
// worker's and a host's, are opened and closed one at a time.
std::mutex& libraryLock()
{
    static std::mutex lock;
    return lock;
}

int32_t MODULE_CDECL hostCallback(void* record, int32_t opcode, int32_t index, int32_t value, void* ptr, float)
{
    auto* host = static_cast<PlayerHost*>(registry().find(record));
    return host ? host->answer(opcode, index, value, ptr) : 0;
}

constexpr Pin signalInputs[] = {Pin::pinGate,     Pin::pinRewind, Pin::pinFilePos,
                                Pin::pinStartAdj, Pin::pinEndAdj, Pin::pinPitch};
constexpr Pin outputs[] = {Pin::pinOutputL, Pin::pinOutputR, Pin::pinFilePosOut, Pin::pinPlayLength};

// The datatype each pin must have for this host to drive it.
int32_t expectedDatatype(int32_t pin)
{
    if (pin == Pin::pinWaveFile)
        return host::datatypeText;
    if (pin >= Pin::pinDirection && pin <= Pin::pinGateMode)
        return host::datatypeEnum;
    return host::datatypeSignal;
}

}  // namespace

PlayerHost::PlayerHost(double sampleRate, int32_t capacity) : rate(sampleRate), blockCapacity(capacity)
{
    statuses.fill(neverTold);
    // The two trade places at a wake: each holds a block's changes and those a wake adds.
    changes.reserve(maxChanges + inputCount);
    woken.reserve(maxChanges + inputCount);
}

std::unique_ptr<PlayerHost> PlayerHost::open(double sampleRate, int32_t capacity)
{
    std::unique_ptr<PlayerHost> host(new (std::nothrow) PlayerHost(sampleRate, capacity));
    if (!host)
        return nullptr;
    {
        const std::lock_guard<std::mutex> lock(libraryLock());
        const DefaultFloatEnvironment     environment;
        host->record = makeModule(0, host::factory::makeModuleSelector, &hostCallback, 0);
    }
    if (!host->record || !admit<Opcode>(registry(), host->record, host.get(), sampleRate, capacity) ||
        !host->describePins())
        return nullptr;
    const std::lock_guard<std::mutex> lock(libraryLock());
    dispatchTo(host->record, Opcode::open);
    return host;
}

PlayerHost::~PlayerHost()
{
    if (!record)
        return;
    {
        const std::lock_guard<std::mutex> lock(libraryLock());
        dispatchTo(record, Opcode::close);
    }
    registry().remove(record);
}

// Reads every pin's description as the module gives it, and hands each signal pin its buffer.
bool PlayerHost::describePins()
{
    return describeExactly(
        record, Opcode::getPinProperties, pinCount, [this](int32_t pin, const host::PinDescription& d) {
            if (!d.variable || d.datatype != expectedDatatype(pin))
                return false;
            variables[pin] = d.variable;
            if (d.defaultText)
                defaults[pin] = d.datatype == host::datatypeSignal
                                    ? static_cast<float>(std::atof(d.defaultText) / host::voltsPerSignalUnit)
                                    : static_cast<float>(std::atoi(d.defaultText));
            if (d.datatype == host::datatypeEnum && d.extraText)
                choiceCounts[pin] =
                    static_cast<int16_t>(1 + std::count(d.extraText, d.extraText + std::strlen(d.extraText), ','));
            if (d.datatype == host::datatypeSignal) {
                giveBuffer(d.variable, buffers[pin], blockCapacity);
            }
            return true;
        });
}

void PlayerHost::add(const Change& change)
{
    if (changes.size() < maxChanges)
        changes.push_back(change);
}

void PlayerHost::tellAt(int32_t offset, Pin pin, int32_t status)
{
    add(Change{offset, pin, status, false, 0});
}

void PlayerHost::chooseAt(int32_t offset, Pin pin, int16_t choice)
{
    add(Change{offset, pin, host::pinStatusChanged, true, choice});
}

void PlayerHost::setFileName(const std::string& name)
{
    fileName = name;
    nameFitted = true;
    asleep = false;
    tell(Change{0, Pin::pinWaveFile, host::pinStatusChanged, false, 0});
}

// A sleeping module wakes for a change or a moved input, and hears again of every input that
// changes from sample to sample; each change is told before the sample it belongs to.
void PlayerHost::run(int32_t count)
{
    if (count <= 0) {
        changes.clear();
        return;
    }
    if (asleep && (!changes.empty() || inputsMoved(count))) {
        asleep = false;
        woken.clear();
        for (Pin pin : signalInputs)
            if (statuses[pin] == host::pinStatusRunning)
                woken.push_back(Change{0, pin, host::pinStatusRunning, false, 0});
        woken.insert(woken.end(), changes.begin(), changes.end());
        changes.swap(woken);
    }

    int32_t done = 0;
    size_t  next = 0;
    while (done < count) {
        while (next < changes.size() && changes[next].offset <= done) {
            asleep = false;
            tell(changes[next++]);
        }
        const int32_t end = next < changes.size() ? std::min(changes[next].offset, count) : count;
        if (asleep)
            holdOutputs(done, end);
        else
            process(done, end - done);
        done = end;
    }

    for (Pin pin : signalInputs)
        lastSamples[pin] = buffers[pin][static_cast<size_t>(count) - 1];
    for (Pin pin : outputs)
        lastSamples[pin] = buffers[pin][static_cast<size_t>(count) - 1];
    changes.clear();
}

bool PlayerHost::inputsMoved(int32_t count) const
{
    for (Pin pin : signalInputs) {
        const float* const in = buffers[pin].data();
        for (int32_t i = 0; i < count; ++i)
            if (std::memcmp(&in[i], &lastSamples[pin], sizeof(float)) != 0)
                return true;
    }
    return false;
}

// The host writes a choice into the module's variable itself; the event only says that it changed.
void PlayerHost::tell(const Change& change)
{
    if (change.isChoice) {
        std::memcpy(variables[change.pin], &change.choice, sizeof change.choice);
        choices[change.pin] = change.choice;
    }
    statuses[change.pin] = change.status;
    host::ModuleEvent             event{static_cast<int32_t>(clock), host::eventPinStatus, change.status, 0,
                            static_cast<uintptr_t>(change.pin)};
    const DefaultFloatEnvironment environment;
    record->event(record->object, &event);
}

void PlayerHost::process(int32_t offset, int32_t count)
{
    {
        const DefaultFloatEnvironment environment;
        record->process(record->object, offset, count);
    }
    clock += static_cast<uint32_t>(count);
}

// While asleep the outputs repeat their last sample.
void PlayerHost::holdOutputs(int32_t from, int32_t end)
{
    for (Pin pin : outputs) {
        float* const out = buffers[pin].data();
        const float  last = from > 0 ? out[from - 1] : lastSamples[pin];
        std::fill(out + from, out + end, last);
    }
}

int32_t PlayerHost::answer(int32_t opcode, int32_t index, int32_t value, void* ptr)
{
    switch (static_cast<host::HostOpcode>(opcode)) {
    case host::HostOpcode::getPinCount:
        return pinCount;
    case host::HostOpcode::getPinText:
        // A name that does not fit goes over cut and without its terminating zero, so that the
        // module refuses it rather than opening some other file.
        if (index == Pin::pinWaveFile && ptr && value > 0) {
            const size_t size = static_cast<size_t>(value);
            nameFitted = fileName.size() < size;
            std::memcpy(ptr, fileName.data(), std::min(fileName.size(), size));
            if (nameFitted)
                static_cast<char*>(ptr)[fileName.size()] = '\0';
        }
        return 0;
    case host::HostOpcode::getSampleClock:
        return static_cast<int32_t>(clock);
    case host::HostOpcode::sleep:
        asleep = true;
        return 0;
    default:
        return 0;
    }
}

}  // namespace lv2
