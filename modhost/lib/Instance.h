// One module instance driven by the host: the host's side of every request the module makes, the
// pin buffers, the host's clock of the instance, and the calls a host makes into the module, which
// its ModuleBinding delivers in the generation's own way.
#pragma once

#include "host/ModuleEvent.h"
#include "host/PinDescription.h"
#include "modhost/lib/ModuleBinding.h"
#include "modhost/lib/ModuleLibrary.h"
#include "modhost/lib/PinChange.h"
#include "modhost/lib/PinInfo.h"

#include <cstdint>
#include <functional>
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
    float    sampleRate = 44100.0f;
    int32_t  blockSize = 1024;     // the largest block the host will send; pin buffers hold this many
    bool     withCallback = true;  // false: the module is made with a null host callback
    int32_t  pinCountAnswer = -1;  // the answer to getPinCount; -1: the number of pins the module describes
    uint32_t startClock = 0;       // the host's sample clock when the instance is made
};

class Instance {
public:
    // Makes an instance (makeModule or main), sets the sample rate and block size, describes the
    // pins and hands the module its pin buffers. Throws Error (library) when the module refuses.
    static std::unique_ptr<Instance> create(const ModuleLibrary& library, const InstanceOptions& options);
    virtual ~Instance();  // closes the instance if it is still alive
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Requests of the host to the module. `dispatch` takes any opcode, those outside the tables too.
    int32_t dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    void    open();
    void    close();  // the module destroys itself
    bool    alive() const { return binding->record() != nullptr; }
    // The module type's identity, asked the way its generation is asked.
    bool describeModule(host::ModuleProperties& properties) { return binding->describeModule(properties); }

    // The module's record, as makeModule or main returned it.
    void* moduleRecord() const { return binding->record(); }
    // How many instances are made and not yet closed, over the whole process.
    static size_t liveCount();

    // Pins as the module described them before it was opened.
    const std::vector<PinInfo>& pins() const { return pinTable; }
    int32_t                     findPin(const std::string& name, int32_t direction) const;  // -1 when there is none
    // The host's buffer of a signal pin (blockSize floats), or null for other pins.
    float* buffer(int32_t pin);

    // Changes a pin's value and tells the module, as of the instance's current clock: a choice's
    // index (into the module's variable, or in the event), a text (kept, and answered through
    // getPinText), or the status alone.
    void setEnum(int32_t pin, int16_t index, int32_t status = host::pinStatusChanged);
    void setText(int32_t pin, const std::string& text, int32_t status = host::pinStatusChanged);
    void announce(int32_t pin, int32_t status);
    // A pin-status event with `value` at `time` of the instance's clock; a module that applies
    // events at once takes it now.
    void announceAt(int32_t pin, int32_t status, int32_t value, uint32_t time);
    void sendEvent(const host::ModuleEvent& event);

    // Calls the module's process entry for `count` samples of the pin buffers from `offset`, then
    // advances the host's clock of this instance by `count`.
    void process(int32_t offset, int32_t count);
    // Runs a block of `count` samples with its pin changes (in sample order), split as the binding
    // splits it: each change told as of its sample, which wakes the module, and every stretch
    // processed, or while the module sleeps handed to `hold` as [from, to).
    using HoldOutputs = std::function<void(int32_t from, int32_t to)>;
    void runBlock(const std::vector<PinChange>& changes, int32_t count, const HoldOutputs& hold);

    // Host state.
    uint32_t sampleClock() const { return clock; }
    void     setSampleClock(uint32_t value) { clock = value; }
    int32_t  outputStatus(int32_t pin) const;  // the latest status the module reported for a pin
    bool     asleep() const { return sleeping; }
    void     wake() { sleeping = false; }

    // The host's answer to one request; public for the callback trampoline only.
    int32_t answer(int32_t opcode, int32_t index, int32_t value, void* ptr);

protected:
    Instance(const ModuleLibrary& library, const InstanceOptions& options);
    // Makes the module's instance and hands it its buffers; throws Error (library).
    void start();

    // Storage for one signal pin's buffer of `floats` samples, zeroed; it lives as long as the
    // instance. The plain host keeps nothing around it.
    virtual float* pinStorage(int32_t pin, size_t floats);
    // Sees every request before it is answered; the plain host keeps none.
    virtual void requestArrived(const HostRequest&) {}

    const InstanceOptions options;

private:
    void describePins();
    void tell(const PinChange& change, uint32_t time);

    const ModuleLibrary&            library;
    std::unique_ptr<ModuleBinding>  binding;
    std::vector<PinInfo>            pinTable;
    std::vector<float*>             buffers;   // per pin; null for pins without one
    std::vector<std::vector<float>> storage;   // the plain host's buffers
    std::vector<std::string>        texts;     // text pins' values
    std::vector<int32_t>            statuses;  // statuses the module reported, per pin
    uint32_t                        clock = 0;
    uint32_t                        bufferBaseClock = 0;  // the clock of buffer element 0 in this call
    bool                            sleeping = false;
};

}  // namespace modhost
