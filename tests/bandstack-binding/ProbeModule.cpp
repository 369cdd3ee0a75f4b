// A module on the entry-point binding that reports every routine call, event and pin update to
// the host, so that tests can watch the binding through the real exports.
#include "ProbeProtocol.h"
#include "bandstack/Entry.h"
#include "bandstack/EntryModuleBase.h"

#include <new>

namespace {

using bandstack::EntryModuleBase;
using bandstack::Plug;
using host::HostOpcode;

// Packs a 32-bit clock or value into the pointer argument of a host request. The number goes
// through uintptr_t so that the cast is between types of equal width, and the receiver reads it
// back as a number: the pointer is never an address to follow.
void* clockArgument(uint32_t clock)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(clock));
}

// The base class drives this module through its overrides and the installed routine, and each of
// those answers with a hostRequest, so the host sees the binding's calls in the order they happen.
// The member variables are the storage the pins point at. The two query opcodes work beside this:
// one copies the module's state out, the other makes it act.
class ProbeModule : public EntryModuleBase {
public:
    explicit ProbeModule(host::HostCallback callback) : EntryModuleBase(callback)
    {
        // Installed during construction, so a routine is in place before the first block; only
        // switchRoutine replaces it later.
        setProcessRoutine(&ProbeModule::render);
    }

    int32_t onPlugStateChange(Plug* plug) noexcept override
    {
        // The variable is read at the moment of the call, so the report shows what it held when
        // the binding announced the change. Going through uint32_t keeps a negative value to 32
        // bits: -1 arrives as 0xFFFFFFFF and is not sign-extended in a 64-bit pointer.
        hostRequest(static_cast<HostOpcode>(probe::reportPlugChange), plug->getIndex(), plug->getStatus(),
                    clockArgument(static_cast<uint32_t>(variableValue(plug->getIndex()))));
        return 0;
    }

    void handleDataEvent(uint32_t clock, int32_t value) noexcept override
    {
        hostRequest(static_cast<HostOpcode>(probe::reportDataEvent), 0, value, clockArgument(clock));
    }

    bool getModuleInfo(host::ModuleProperties* properties) noexcept override
    {
        properties->id = "probe";
        properties->name = "probe";
        properties->about = "probe";
        return true;
    }

    bool getPinProperties(int32_t index, host::PinDescription* description) noexcept override
    {
        // The unsigned comparison rejects both ends at once: -1 becomes 4294967295, which is above
        // pinCount, just as 7 is not below it.
        if (describeNoPins || static_cast<uint32_t>(index) >= probe::pinCount)
            return false;
        // Both tables are indexed by probe::Pin, so they must keep the order of that enum.
        static constexpr int32_t datatypes[probe::pinCount] = {5, 0, 1, 4, 6, 2, 5};
        // The addresses are those of this object's members, so they hold only while the module
        // lives. For the two signal pins the variable is itself a pointer: what is handed over is
        // the address of a float*, into which a buffer address is written.
        void* const variables[probe::pinCount] = {&signalIn, &choice, &text, &flag, &word, &spare, &signalOut};
        description->variable = variables[index];
        description->direction = index == probe::pinSignalOut ? host::pinOutput : host::pinInput;
        description->datatype = datatypes[index];
        description->name = "pin";
        return true;
    }

    // The caller must pass a probe::State; the pointer is used without a check.
    bool queryOpcode4(void* ptr) noexcept override
    {
        auto* state = static_cast<probe::State*>(ptr);
        state->plugCount = plugCount();
        // The loop runs over the probe's pins, not over the plugs, so every entry is filled; a pin
        // without a plug shows -1.
        for (int32_t pin = 0; pin < probe::pinCount; ++pin)
            state->statuses[pin] = plugAt(pin) != nullptr ? plugAt(pin)->getStatus() : -1;
        state->sampleClock = getSampleClock();
        state->sampleRate = getSampleRate();
        state->blockSize = getBlockSize();
        state->queuedEvents = 0;
        // The events are counted by following the links from the front, which leaves the queue as
        // it was.
        for (const bandstack::QueuedEvent* e = queuedEvents().front(); e != nullptr; e = e->next)
            ++state->queuedEvents;
        state->choice = choice;
        state->flag = flag;
        state->word = word;
        state->text = text;
        state->spare = spare;
        state->signalIn = reinterpret_cast<uintptr_t>(signalIn);
        return true;
    }

    // The first switch takes the commands that need no plug, so they work whatever `pin` holds.
    // The others need the plug looked up between the two switches, and a pin without one answers
    // false. An unknown kind passes the first switch and ends in false as well.
    bool queryOpcode5(void* ptr) noexcept override
    {
        auto* command = static_cast<probe::Command*>(ptr);
        switch (command->kind) {
        case probe::commandScheduleReport:
            return scheduleCall(command->clock, &ProbeModule::reportDeferred);
        case probe::commandScheduleSwitch:
            return scheduleCall(command->clock, &ProbeModule::switchRoutine);
        case probe::commandDescribeNoPins:
            // Only sets the flag that getPinProperties looks at; plugs that exist already are not
            // touched here.
            describeNoPins = true;
            return true;
        default:
            break;
        }
        Plug* const plug = plugAt(command->pin);
        if (plug == nullptr)
            return false;
        switch (command->kind) {
        case probe::commandPinQuery1:
            command->answer = plug->pinQuery1() ? 1 : 0;
            return true;
        case probe::commandPinRequest4:
            command->answer = plug->pinRequest4(command->first, command->second);
            return true;
        case probe::commandReportStatus:
            command->answer = plug->reportStatus(command->clock, command->first);
            return true;
        case probe::commandCurrentSample:
            command->sample = plug->currentSample();
            return true;
        default:
            return false;
        }
    }

private:
    // Copies the input to the output, so that a routine given a count beyond the block writes
    // past the host's buffers.
    void copyThrough(int32_t bufferOffset, int32_t sampleCount)
    {
        // Both buffer pointers start out null, so the host must have set them before a routine
        // runs with a count above 0. The same offset applies to input and output.
        const float* const in = signalIn + bufferOffset;
        float* const       out = signalOut + bufferOffset;
        for (int32_t n = 0; n < sampleCount; ++n)
            out[n] = in[n];
    }

    void render(int32_t bufferOffset, int32_t sampleCount)
    {
        // The report goes out before the copy, with the clock as it stands when the routine
        // starts.
        hostRequest(static_cast<HostOpcode>(probe::reportRoutine), bufferOffset, sampleCount,
                    clockArgument(getSampleClock()));
        copyThrough(bufferOffset, sampleCount);
    }

    // Does the same work as render under another opcode, so the host can tell which of the two
    // routines ran.
    void renderAlternate(int32_t bufferOffset, int32_t sampleCount)
    {
        hostRequest(static_cast<HostOpcode>(probe::reportAlternateRoutine), bufferOffset, sampleCount,
                    clockArgument(getSampleClock()));
        copyThrough(bufferOffset, sampleCount);
    }

    void reportDeferred()
    {
        hostRequest(static_cast<HostOpcode>(probe::reportDeferredCall), 0, 0, clockArgument(getSampleClock()));
    }

    // Runs as a scheduled call, so the routine changes from within the queue's processing and not
    // from the outside.
    void switchRoutine() { setProcessRoutine(&ProbeModule::renderAlternate); }

    // Widens each variable to 32 bits: the 16-bit choice keeps its sign and the flag gives 0 to
    // 255. The signal pins hold pointers and fall to 0.
    int32_t variableValue(int32_t pin) const
    {
        switch (pin) {
        case probe::pinChoice:
            return choice;
        case probe::pinText:
            return text;
        case probe::pinFlag:
            return flag;
        case probe::pinWord:
            return word;
        case probe::pinSpare:
            return spare;
        default:
            return 0;
        }
    }

    float*  signalIn = nullptr;
    int16_t choice = 0;
    // Starts from the marker value, as does spare, so that a write of anything else shows in the
    // reported state.
    int32_t text = probe::untouched;
    uint8_t flag = 0;
    int32_t word = 0;
    int32_t spare = probe::untouched;
    float*  signalOut = nullptr;
    bool    describeNoPins = false;
};

}  // namespace

namespace bandstack {

// Gives null when there is no storage, because the allocation is of the non-throwing form. The
// pointer is kept nowhere here, so the caller owns the module.
EntryModuleBase* createModule(host::HostCallback callback)
{
    return new (std::nothrow) ProbeModule(callback);
}

}  // namespace bandstack
