// A factory-export module with a pin table of the test's choosing that records what the base
// tells it, for testing the base through its record entries.
#pragma once

#include "tapedeck/FileModuleBase.h"

#include <string>
#include <utility>
#include <vector>

namespace tapedeck::testing {

// Provides both partners for tests of the base: a module whose overridden hooks append what they
// are told to public vectors, and a host callback that logs requests and answers a few of them.
// Tests enter through the function pointers in the module's record, so the base's own routing runs
// before a hook is reached. The host's state is static and shared by all modules in the process,
// so it must be reset between tests and its pin count set before open. The module's vectors vanish
// with it on close.
struct Notification {
    int32_t plug;
    int32_t statusSeen;
};

class RecordingModule : public FileModuleBase {
public:
    // The flag is optional. When given, it must outlive the module, because the destructor writes
    // to it.
    RecordingModule(host::HostCallback callback, std::vector<host::PinDescription> pins, bool* destroyed = nullptr)
        : FileModuleBase(callback, 7), pins(std::move(pins)), destroyed(destroyed)
    {
    }
    ~RecordingModule() override
    {
        if (destroyed)
            *destroyed = true;
    }

    bool getPinProperties(int32_t index, host::PinDescription* d) noexcept override
    {
        // The cast to unsigned turns a negative index into a huge one, -1 into 4294967295, so one
        // comparison rejects both ends. On refusal the description is left unwritten.
        if (static_cast<uint32_t>(index) >= pins.size())
            return false;
        *d = pins[static_cast<size_t>(index)];
        return true;
    }
    void onPlugStateChange(Plug* plug) noexcept override
    {
        // Copies the status while the hook runs, because the base may change it as soon as the
        // hook returns.
        notifications.push_back({plug->getIndex(), plug->getStatus()});
    }
    void handleDataEvent(int32_t time, int32_t value, int16_t value2) noexcept override
    {
        dataEvents.push_back({time, value, value2});
    }
    void resume() noexcept override { calls.push_back("resume"); }
    void resumeIndex(int32_t index) noexcept override { calls.push_back("resumeIndex " + std::to_string(index)); }
    void miscRequest(int32_t value, int32_t index, void* ptr) noexcept override
    {
        // The pointer is logged as a decimal number, so 0x40 appears as 64.
        calls.push_back("misc " + std::to_string(value) + " " + std::to_string(index) + " " +
                        std::to_string(reinterpret_cast<uintptr_t>(ptr)));
    }

    int32_t dispatchThroughRecord(host::factory::DispatcherOpcode opcode, int32_t index = 0, int32_t value = 0,
                                  void* ptr = nullptr, float opt = 0.0f)
    {
        // The cast selects the overload for plain numbers. Without it this function would call
        // itself.
        return dispatchThroughRecord(static_cast<int32_t>(opcode), index, value, ptr, opt);
    }
    // For opcodes outside the table.
    int32_t dispatchThroughRecord(int32_t opcode, int32_t index = 0, int32_t value = 0, void* ptr = nullptr,
                                  float opt = 0.0f)
    {
        ModuleRecord* record = moduleRecord();
        return record->dispatcher(record, opcode, index, value, ptr, opt);
    }
    // Takes the event by value so that a test can pass a braced list. Its address is valid only
    // during the call.
    void eventThroughRecord(host::ModuleEvent event)
    {
        ModuleRecord* record = moduleRecord();
        // The event entry expects the object, unlike the dispatcher above, which expects the
        // record itself.
        record->event(record->object, &event);
    }

    struct DataEvent {
        int32_t time;
        int32_t value;
        int16_t value2;
    };
    std::vector<host::PinDescription> pins;
    std::vector<Notification>         notifications;
    std::vector<DataEvent>            dataEvents;
    std::vector<std::string>          calls;
    bool*                             destroyed;
};

// Records every request and answers getPinCount and getPinValue from its fields.
struct RecordingHost {
    struct Request {
        // Only an address for comparison: it dangles once the module that sent the request is
        // closed.
        void*     record;
        int32_t   opcode;
        int32_t   index;
        int32_t   value;
        uintptr_t ptr;
    };
    static inline std::vector<Request> requests;
    static inline int32_t              pinCount = 0;
    // Added to the requested index, so each plug gets a different, predictable answer. The sums
    // are only compared, never used as real buffers.
    static inline int32_t              bufferAddressBase = 0x5000;
    // What the record's process word held when the host heard of a routine change.
    static inline std::vector<host::factory::ProcessEntry> processAtChange;

    // Call it before making the modules of a test. It leaves the buffer base as it is.
    static void reset(int32_t count)
    {
        requests.clear();
        processAtChange.clear();
        pinCount = count;
    }

    static int32_t MODULE_CDECL callback(void* record, int32_t opcode, int32_t index, int32_t value, void* ptr, float)
    {
        // Logged before the opcode is examined, so requests that just get 0 are on record as well.
        requests.push_back({record, opcode, index, value, reinterpret_cast<uintptr_t>(ptr)});
        switch (static_cast<host::HostOpcode>(opcode)) {
        case host::HostOpcode::getPinCount:
            return pinCount;
        case host::HostOpcode::getPinValue:
            return bufferAddressBase + index;
        case host::HostOpcode::processRoutineChanged:
            // Read inside the callback, since a later look at the record could not tell whether it
            // was written before or after the notification.
            processAtChange.push_back(static_cast<host::factory::ModuleRecord*>(record)->process);
            return 0;
        default:
            return 0;
        }
    }

    static int count(host::HostOpcode opcode)
    {
        int n = 0;
        // A comparison yields 0 or 1, so the sum is the number of matches.
        for (const Request& r : requests)
            n += r.opcode == static_cast<int32_t>(opcode);
        return n;
    }
};

inline host::PinDescription signalPin(void* variable, uint32_t flags = 0)
{
    return host::PinDescription{variable, host::pinInput, host::datatypeSignal, "sig", nullptr, nullptr, flags};
}

}  // namespace tapedeck::testing
