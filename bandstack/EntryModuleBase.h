// The module base of the entry-point generation: every host request becomes a virtual operation,
// pins become plugs when the module opens, time-stamped events wait in a queue, and each host block
// is processed in segments that end exactly at event times, so that an event takes effect at its
// own sample.
#pragma once

#include "bandstack/EventQueue.h"
#include "bandstack/Plug.h"
#include "host/BlockSettings.h"
#include "host/EntryPointAbi.h"
#include "host/HostCallback.h"
#include "host/ModuleEvent.h"
#include "host/ModuleProperties.h"
#include "host/PinDescription.h"
#include "host/PlugTable.h"

#include <cstdint>
#include <type_traits>

namespace bandstack {

class EntryModuleBase {
public:
    using ModuleRecord = host::entry::ModuleRecord;
    // The module's sample routine: (buffer offset, sample count), called on the module object.
    using ProcessRoutine = void (EntryModuleBase::*)(int32_t bufferOffset, int32_t sampleCount);

    explicit EntryModuleBase(host::HostCallback hostCallback);
    EntryModuleBase(const EntryModuleBase&) = delete;
    EntryModuleBase& operator=(const EntryModuleBase&) = delete;

    // The virtual operations, in the order of the host generation's table.

    // A pin-update event reached the plug passed; its status holds the event's status for the call.
    // The answer is not used.
    virtual int32_t onPlugStateChange(Plug*) noexcept { return 0; }
    // Releases the plugs and every event still queued.
    virtual ~EntryModuleBase();
    // From the process entry, once per host block: runs the process routine up to each due event,
    // handles the event, and runs the routine over the rest of the block. A count of 0 or less
    // does nothing; events stay queued.
    virtual void processBlock(int32_t bufferOffset, int32_t sampleCount) noexcept;
    // From the dispatcher entry; every opcode outside its table is answered 0.
    virtual int32_t dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) noexcept;
    // Open: reads the host's clock and builds one plug per described pin. A second open builds
    // the plugs afresh.
    virtual void open() noexcept;
    // Close, just before the dispatcher entry destroys the object.
    virtual void    close() noexcept {}
    virtual void    spareHook(int32_t, int32_t) noexcept {}
    virtual void    setSampleRate(float rate) noexcept { blockSettings.sampleRate = rate; }
    virtual void    setBlockSize(int32_t size) noexcept { blockSettings.blockSize = size; }
    virtual float   getSampleRate() noexcept { return blockSettings.sampleRate; }
    virtual int32_t getBlockSize() noexcept { return blockSettings.blockSize; }
    // Applies one due event; called with sampleClock at the event's time. The answer is not used.
    virtual int32_t handleEvent(QueuedEvent* event) noexcept;
    // getModuleInfo: names the module type.
    virtual bool getModuleInfo(host::ModuleProperties*) noexcept { return false; }
    // getPinProperties and open: describes the pin of the index passed into the record passed, or
    // answers false and writes nothing (always for a null record). Open asks twice for every pin
    // and needs the same answer both times.
    virtual bool getPinProperties(int32_t, host::PinDescription*) noexcept { return false; }
    virtual bool queryOpcode5(void*) noexcept { return false; }
    virtual bool queryOpcode4(void*) noexcept { return false; }
    // Resume: takes the host's current clock again.
    virtual void resume() noexcept;
    // A kind-2 event.
    virtual void handleDataEvent(uint32_t, int32_t) noexcept {}

    // The one path to the host: answers 0 without a call when the instance has no callback.
    int32_t hostRequest(host::HostOpcode opcode, int32_t index, int32_t value, void* ptr, float opt = 0.0f) noexcept;

    // Queues a copy of the host's event record behind every event of the same or an earlier time
    // and returns the copy, or null when no storage is left (the event is dropped).
    QueuedEvent* addEvent(const host::ModuleEvent& event) noexcept;

    // Calls `operation` on this module once, when the sample clock reaches `clock`. False when no
    // storage is left; nothing is queued then.
    bool scheduleCall(uint32_t clock, DeferredCall::Operation operation) noexcept;
    template <class Module>
    bool scheduleCall(uint32_t clock, void (Module::*operation)()) noexcept
    {
        static_assert(std::is_base_of_v<EntryModuleBase, Module>);
        return scheduleCall(clock, static_cast<DeferredCall::Operation>(operation));
    }

    // Replaces the process routine from the next segment on. A virtual operation installed here
    // is looked up afresh at every call.
    void setProcessRoutine(ProcessRoutine routine) noexcept;
    template <class Module>
    void setProcessRoutine(void (Module::*routine)(int32_t, int32_t)) noexcept
    {
        static_assert(std::is_base_of_v<EntryModuleBase, Module>);
        setProcessRoutine(static_cast<ProcessRoutine>(routine));
    }

    // The plug of pin `index`, or null when open built none for it or left it unbound.
    Plug*   plugAt(int32_t index) const { return plugs.at(index); }
    int32_t plugCount() const { return plugs.count(); }

    // The time of the next sample the module processes: of the segment's first sample during a
    // routine call, of the event during its handling.
    uint32_t getSampleClock() const { return sampleClock; }

    ModuleRecord*     moduleRecord() { return &record; }
    const EventQueue& queuedEvents() const { return eventQueue; }

private:
    static int32_t MODULE_CDECL dispatcherEntry(ModuleRecord* record, int32_t opcode, int32_t index, int32_t value,
                                                void* ptr, float opt) noexcept;
    static void MODULE_CDECL    processEntry(ModuleRecord* record, int32_t bufferOffset, int32_t sampleCount) noexcept;

    // The routine of a fresh module: it does nothing.
    void nullRoutine(int32_t bufferOffset, int32_t sampleCount);
    void runRoutine(int32_t bufferOffset, int32_t sampleCount);
    void buildPlugs() noexcept;

    host::HostCallback    hostCallback;
    ModuleRecord          record;
    host::BlockSettings   blockSettings;
    host::PlugTable<Plug> plugs;
    uint32_t              sampleClock;
    ProcessRoutine        processRoutine;
    EventQueue            eventQueue;
};

}  // namespace bandstack
