// One module instance driven by the host: the host's side of every request the module makes,
// the pin buffers, and the calls a host makes into the module.
#pragma once

#include "host/ModuleEvent.h"
#include "host/PinDescription.h"
#include "modhost/lib/ModuleLibrary.h"
#include "modhost/lib/PinInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace modhost {

// One request the module made of the host, as it arrived.
struct HostRequest {
    int32_t   opcode;
    int32_t   index;
    int32_t   value;
    uintptr_t ptr;
};

struct InstanceOptions {
    float   sampleRate = 44100.0f;
    int32_t blockSize = 1024;     // the largest block the host will send; pin buffers hold this many
    bool    withCallback = true;  // false: the module is made with a null host callback
    int32_t pinCountAnswer = -1;  // the answer to opcode 14; -1: the number of pins the module describes
    int32_t guardFloats = 64;     // guard region before and after every pin buffer
    uint32_t startClock = 0;      // the host's sample clock when the instance is made
};

class Instance {
public:
    // Makes an instance (makeModule or main), sets the sample rate and block size, describes the
    // pins and hands the module its pin buffers. Null with `error` set when the module refuses.
    static std::unique_ptr<Instance> create(const ModuleLibrary& library, const InstanceOptions& options,
                                            std::string& error);
    ~Instance();  // closes the instance if it is still alive
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Requests of the host to the module.
    int32_t dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    void    open();   // opcode 0
    void    close();  // opcode 1: the module destroys itself
    bool    alive() const { return record != nullptr; }

    // The module's record, as makeModule or main returned it.
    void* moduleRecord() const { return record; }
    // How many instances are made and not yet closed, over the whole process.
    static size_t liveCount();
    Generation generation() const { return library.generation(); }

    // Pins as the module described them before it was opened.
    const std::vector<PinInfo>& pins() const { return pinTable; }
    int32_t findPin(const std::string& name, int32_t direction) const;  // -1 when there is none
    // The host's buffer of a signal pin (blockSize floats), or null for other pins.
    float* buffer(int32_t pin);

    // Changes a pin's value. For the factory-export generation the host writes the module's variable
    // (an enumeration index) or keeps the text (answered through opcode 16) and announces the change
    // with a pin-status event; for the entry-point generation the value travels in a pin-update event
    // queued at `time` (the instance's own sample clock; by default the current one).
    void setEnum(int32_t pin, int16_t index, int32_t status = host::pinStatusChanged);
    void setText(int32_t pin, const std::string& text, int32_t status = host::pinStatusChanged);
    void announce(int32_t pin, int32_t status);                           // status only
    void announceAt(int32_t pin, int32_t status, int32_t value, uint32_t time);  // entry-point only

    // Delivers an event as the host would: through the event entry (factory-export) or opcode 7
    // (entry-point).
    void sendEvent(const host::ModuleEvent& event);

    // Calls the module's process entry for `count` samples of the pin buffers from `offset`, then
    // advances the host's clock of this instance by `count`.
    void process(int32_t offset, int32_t count);

    // Host state.
    uint32_t sampleClock() const { return clock; }
    void     setSampleClock(uint32_t value) { clock = value; }
    const std::vector<HostRequest>& requests() const { return requestLog; }
    void     clearRequests() { requestLog.clear(); }
    int32_t  outputStatus(int32_t pin) const;  // the latest status the module reported for a pin
    bool     asleep() const { return sleeping; }
    void     wake() { sleeping = false; }
    int32_t  processRoutineChanges() const { return routineChanges; }
    // True while every guard region around the pin buffers holds its pattern.
    bool     guardsIntact() const;

    // The host's answer to one request; public for the callback trampoline only.
    int32_t answer(int32_t opcode, int32_t index, int32_t value, void* ptr);

private:
    Instance(const ModuleLibrary& library, const InstanceOptions& options);
    bool describePins(std::string& error);
    void reloadProcessEntry();

    const ModuleLibrary&    library;
    InstanceOptions         options;
    void*                   record = nullptr;
    host::factory::ProcessEntry factoryProcess = nullptr;  // re-read after every opcode 22
    std::vector<PinInfo>    pinTable;
    std::vector<std::vector<float>> buffers;           // guard + blockSize + guard floats each
    std::vector<float>      untouchedGuard;            // what every guard region holds
    std::vector<std::string> texts;                    // text pins' values
    std::vector<int32_t>    statuses;                  // statuses the module reported, per pin
    std::vector<HostRequest> requestLog;
    uint32_t                clock = 0;
    uint32_t                bufferBaseClock = 0;       // the clock of buffer element 0 in this call
    bool                    sleeping = false;
    int32_t                 routineChanges = 0;
};

}  // namespace modhost
