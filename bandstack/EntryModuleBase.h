// The module base of the entry-point generation: every host request becomes a virtual operation,
// pins become plugs when the module opens, time-stamped events wait in a queue, and each host block
// is processed in segments that end exactly at event times, so that an event takes effect at its
// own sample.
#pragma once

#include "bandstack/EventQueue.h"
#include "bandstack/ModuleRecord.h"
#include "bandstack/Plug.h"
#include "host/HostCallback.h"
#include "host/ModuleEvent.h"
#include "host/ModuleProperties.h"
#include "host/PinDescription.h"

#include <cstdint>
#include <type_traits>

namespace bandstack {

class EntryModuleBase {
public:
    // The module's sample routine: (buffer offset, sample count), called on the module object.
    using ProcessRoutine = void (EntryModuleBase::*)(int32_t bufferOffset, int32_t sampleCount);

    explicit EntryModuleBase(host::HostCallback callback);
    EntryModuleBase(const EntryModuleBase&) = delete;
    EntryModuleBase& operator=(const EntryModuleBase&) = delete;

    // The virtual operations, in the order of the host generation's table.

    // A pin-update event reached `plug`; its status holds the event's status for the call.
    // The answer is not used.
    virtual int32_t onPlugStateChange(Plug* plug);
    // Releases the plugs and every event still queued.
    virtual ~EntryModuleBase();
    // From the process entry, once per host block: runs the process routine up to each due event,
    // handles the event, and runs the routine over the rest of the block. A count of 0 or less
    // does nothing; events stay queued.
    virtual void processBlock(int32_t bufferOffset, int32_t sampleCount);
    // From the dispatcher entry, for opcodes 0 to 9; every other opcode is answered 0.
    virtual int32_t dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt);
    // Opcode 0: reads the host's clock and builds one plug per described pin. A second open builds
    // the plugs afresh.
    virtual void open();
    // Opcode 1, just before the dispatcher entry destroys the object.
    virtual void close();
    virtual void spareHook(int32_t, int32_t);
    virtual void setSampleRate(float rate);
    virtual void setBlockSize(int32_t size);
    virtual float getSampleRate();
    virtual int32_t getBlockSize();
    // Applies one due event; called with sampleClock at the event's time. The answer is not used.
    virtual int32_t handleEvent(QueuedEvent* event);
    // Opcode 9: names the module type.
    virtual bool getModuleInfo(host::ModuleProperties* properties);
    // Opcode 6 and open: describes pin `index`, or answers false and writes nothing. Open asks
    // twice for every pin and needs the same answer both times.
    virtual bool getPinProperties(int32_t index, host::PinDescription* description);
    virtual bool queryOpcode5(void* ptr);
    virtual bool queryOpcode4(void* ptr);
    // Opcode 8: takes the host's current clock again.
    virtual void resume();
    // A kind-2 event.
    virtual void handleDataEvent(uint32_t clock, int32_t value);

    // The one path to the host: answers 0 without a call when the instance has no callback.
    int32_t hostRequest(host::HostOpcode opcode, int32_t index, int32_t value, void* ptr, float opt = 0.0f);

    // Queues a copy of the host's event record behind every event of the same or an earlier time
    // and returns the copy, or null when no storage is left (the event is dropped).
    QueuedEvent* addEvent(const host::ModuleEvent& event);

    // Calls `operation` on this module once, when the sample clock reaches `clock`. False when no
    // storage is left; nothing is queued then.
    bool scheduleCall(uint32_t clock, DeferredCall::Operation operation);
    template <class Module>
    bool scheduleCall(uint32_t clock, void (Module::*operation)())
    {
        static_assert(std::is_base_of_v<EntryModuleBase, Module>);
        return scheduleCall(clock, static_cast<DeferredCall::Operation>(operation));
    }

    // Replaces the process routine from the next segment on. A virtual operation installed here
    // is looked up afresh at every call.
    void setProcessRoutine(ProcessRoutine routine);
    template <class Module>
    void setProcessRoutine(void (Module::*routine)(int32_t, int32_t))
    {
        static_assert(std::is_base_of_v<EntryModuleBase, Module>);
        setProcessRoutine(static_cast<ProcessRoutine>(routine));
    }

    // The plug of pin `index`, or null when open built none for it.
    Plug*   plugAt(int32_t index) const;
    int32_t plugCount() const { return builtPlugCount; }

    // The time of the next sample the module processes: of the segment's first sample during a
    // routine call, of the event during its handling.
    uint32_t getSampleClock() const { return sampleClock; }

    ModuleRecord*     moduleRecord() { return &record; }
    const EventQueue& queuedEvents() const { return eventQueue; }

private:
    static int32_t MODULE_CDECL dispatcherEntry(ModuleRecord* record, int32_t opcode, int32_t index,
                                                int32_t value, void* ptr, float opt);
    static void MODULE_CDECL processEntry(ModuleRecord* record, int32_t bufferOffset, int32_t sampleCount);

    // The routine of a fresh module: it does nothing.
    void nullRoutine(int32_t bufferOffset, int32_t sampleCount);
    void runRoutine(int32_t bufferOffset, int32_t sampleCount);
    void buildPlugs();
    void releasePlugs();

    host::HostCallback hostCallback;
    ModuleRecord       record;
    float              sampleRate;
    int32_t            blockSize;
    Plug*              plugs;
    int32_t            builtPlugCount;
    uint32_t           sampleClock;
    ProcessRoutine     processRoutine;
    EventQueue         eventQueue;
};

}  // namespace bandstack
