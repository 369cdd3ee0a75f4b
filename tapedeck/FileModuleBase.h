// The module base of the factory-export generation: every host request becomes a virtual
// operation, pins become plugs when the module opens, events apply at once, and the current
// process routine sits in the record where the host calls it directly.
#pragma once

#include "host/BlockSettings.h"
#include "host/FactoryExportAbi.h"
#include "host/HostCallback.h"
#include "host/ModuleEvent.h"
#include "host/PinDescription.h"
#include "host/PlugTable.h"
#include "tapedeck/Plug.h"

#include <cstdint>

namespace tapedeck {

class FileModuleBase {
public:
    using ModuleRecord = host::factory::ModuleRecord;
    using ProcessEntry = host::factory::ProcessEntry;
    using ProcessRoutine = host::factory::ProcessRoutine;

    FileModuleBase(host::HostCallback hostCallback, int32_t hostValue);
    FileModuleBase(const FileModuleBase&) = delete;
    FileModuleBase& operator=(const FileModuleBase&) = delete;

    // The virtual operations, in the order of the host generation's table.

    // Releases the plugs.
    virtual ~FileModuleBase();
    // A pin-status event for the plug passed; its status holds the event's value for the call.
    virtual void onPlugStateChange(Plug*) noexcept {}
    // From the event entry: applies the event at once.
    virtual void handleEvent(host::ModuleEvent* event) noexcept;
    // From the dispatcher entry. Close destroys the object before it returns.
    virtual int32_t dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) noexcept;
    // Open: builds one plug per host pin. The host opens an instance once; a second open keeps
    // the plugs it has.
    virtual void open() noexcept;
    // Close, just before the object destroys itself.
    virtual void    close() noexcept {}
    virtual void    spareHook(int32_t, int32_t) noexcept {}
    virtual void    setSampleRate(float rate) noexcept { blockSettings.sampleRate = rate; }
    virtual void    setBlockSize(int32_t size) noexcept { blockSettings.blockSize = size; }
    virtual float   getSampleRate() noexcept { return blockSettings.sampleRate; }
    virtual int32_t getBlockSize() noexcept { return blockSettings.blockSize; }
    // getPinProperties and open: describes the pin of the index passed into the record passed, or
    // answers false and writes nothing (always for a null record).
    virtual bool getPinProperties(int32_t, host::PinDescription*) noexcept { return false; }
    virtual bool spareQuery1(void*) noexcept { return false; }
    virtual bool spareQuery2(void*) noexcept { return false; }
    // Resume; resumeIndex follows when the request's index is positive.
    virtual void resume() noexcept {}
    virtual void resumeIndex(int32_t) noexcept {}
    // A kind-2 event.
    virtual void handleDataEvent(int32_t, int32_t, int16_t) noexcept {}
    // miscRequest, with the request's arguments.
    virtual void miscRequest(int32_t, int32_t, void*) noexcept {}

    // The one path to the host: answers 0 without a call when the instance has no callback.
    int32_t hostRequest(host::HostOpcode opcode, int32_t index, int32_t value, void* ptr, float opt = 0.0f) noexcept;

    // Installs `routine` in the record and tells the host, unless it is already installed.
    void                  setProcessRoutine(const ProcessRoutine& routine) noexcept;
    const ProcessRoutine& currentProcessRoutine() const { return processRoutine; }

    // The plug of pin `index`, or null when open built none for it or left it unbound.
    Plug*   plugAt(int32_t index) const { return plugs.at(index); }
    int32_t plugCount() const { return plugs.count(); }

    ModuleRecord* moduleRecord() { return &record; }

    // The routine a fresh module installs: it does nothing.
    static int32_t MODULE_CDECL nullRoutine(void* object, int32_t bufferOffset, int32_t sampleCount) noexcept;

private:
    static int32_t MODULE_CDECL dispatcherEntry(ModuleRecord* record, int32_t opcode, int32_t index, int32_t value,
                                                void* ptr, float opt) noexcept;
    static void MODULE_CDECL    eventEntry(void* object, host::ModuleEvent* event) noexcept;

    void buildPlugs() noexcept;

    host::HostCallback    hostCallback;
    ModuleRecord          record;
    host::BlockSettings   blockSettings;
    host::PlugTable<Plug> plugs;
    ProcessRoutine        processRoutine;
};

}  // namespace tapedeck
