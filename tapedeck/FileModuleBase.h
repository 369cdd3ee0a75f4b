// The module base of the factory-export generation: every host request becomes a virtual
// operation, pins become plugs when the module opens, events apply at once, and the current
// process routine sits in the record where the host calls it directly.
#pragma once

#include "host/ModuleEvent.h"
#include "host/PinDescription.h"
#include "host/HostCallback.h"
#include "tapedeck/ModuleRecord.h"
#include "tapedeck/Plug.h"

#include <cstdint>

namespace tapedeck {

class FileModuleBase {
public:
    FileModuleBase(host::HostCallback callback, int32_t hostValue);
    virtual ~FileModuleBase();
    FileModuleBase(const FileModuleBase&) = delete;
    FileModuleBase& operator=(const FileModuleBase&) = delete;

    // A pin-status event for `plug`; its status holds the event's value for the call.
    virtual void onPlugStateChange(Plug* plug);
    // From the event entry: applies the event at once.
    virtual void handleEvent(host::ModuleEvent* event);
    // From the dispatcher entry. Opcode 1 destroys the object before it returns.
    virtual int32_t dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt);
    // Opcode 0: builds one plug per host pin. The host opens an instance once; a second open
    // keeps the plugs it has.
    virtual void open();
    // Opcode 1, just before the object destroys itself.
    virtual void close();
    virtual void spareHook(int32_t, int32_t);
    virtual void setSampleRate(float rate);
    virtual void setBlockSize(int32_t size);
    virtual float getSampleRate();
    virtual int32_t getBlockSize();
    // Opcode 6 and open: describes pin `index`, or answers false and writes nothing.
    virtual bool getPinProperties(int32_t index, host::PinDescription* description);
    virtual bool spareQuery1(void*);
    virtual bool spareQuery2(void*);
    // Opcode 8; resumeIndex follows when the request's index is positive.
    virtual void resume();
    virtual void resumeIndex(int32_t index);
    // A kind-2 event.
    virtual void handleDataEvent(int32_t time, int32_t value, int16_t value2);
    // Opcode 12.
    virtual void miscRequest(int32_t value, int32_t index, void* ptr);

    // The one path to the host: answers 0 without a call when the instance has no callback.
    int32_t hostRequest(host::HostOpcode opcode, int32_t index, int32_t value, void* ptr, float opt = 0.0f);

    // Installs `routine` in the record and tells the host, unless it is already installed.
    void setProcessRoutine(const ProcessRoutine& routine);
    const ProcessRoutine& currentProcessRoutine() const { return processRoutine; }

    // The plug of pin `index`, or null when open built none for it or left it unbound.
    Plug* plugAt(int32_t index) const;
    int32_t builtPlugCount() const { return plugCount; }

    ModuleRecord* moduleRecord() { return &record; }

    // The routine a fresh module installs: it does nothing.
    static int32_t MODULE_CDECL nullRoutine(void* object, int32_t bufferOffset, int32_t sampleCount);

private:
    static int32_t MODULE_CDECL dispatcherEntry(ModuleRecord* record, int32_t opcode, int32_t index,
                                                int32_t value, void* ptr, float opt);
    static void MODULE_CDECL eventEntry(void* object, host::ModuleEvent* event);

    void buildPlugs();

    host::HostCallback hostCallback;
    ModuleRecord       record;
    float              sampleRate;
    int32_t            blockSize;
    Plug*              plugs;
    int32_t            plugCount;
    ProcessRoutine     processRoutine;
};

}  // namespace tapedeck
