// The host's side of one module generation: how an instance is made, how its dispatcher, event and
// process entries are called, and where a block is split at its pin changes.
// An Instance holds one binding; the renderer and the validator never ask which generation it is.
#pragma once

#include "host/HostCallback.h"
#include "host/ModuleEvent.h"
#include "host/ModuleProperties.h"
#include "host/PinDescription.h"
#include "modhost/lib/ModuleLibrary.h"
#include "modhost/lib/PinChange.h"
#include "modhost/lib/PinInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace modhost {

class ModuleBinding {
public:
    // The binding of `library`'s generation, for one instance.
    static std::unique_ptr<ModuleBinding> create(const ModuleLibrary& library);
    virtual ~ModuleBinding() = default;

    // Makes the instance through the library's export; false when the library makes none.
    virtual bool make(host::HostCallback callback) = 0;
    // The record the module handed over: null before `make` and once the module destroyed itself.
    void* record() const { return moduleRecord; }

    // The dispatcher with any opcode, those outside the table too. After the generation's close
    // opcode the record is gone and `record()` is null.
    int32_t dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt);
    // What every host asks, by the generation's own opcodes.
    void open() { dispatch(opcodes.open, 0, 0, nullptr, 0.0f); }
    void close() { dispatch(opcodes.close, 0, 0, nullptr, 0.0f); }
    void setSampleRate(float rate) { dispatch(opcodes.setSampleRate, 0, 0, nullptr, rate); }
    void setBlockSize(int32_t samples) { dispatch(opcodes.setBlockSize, 0, samples, nullptr, 0.0f); }
    bool describePin(int32_t pin, host::PinDescription& description)
    {
        return dispatch(opcodes.getPinProperties, pin, 0, &description, 0.0f) != 0;
    }
    // The module type's identity, through the library's export or through the dispatcher.
    virtual bool describeModule(host::ModuleProperties& properties) = 0;

    // Delivers an event: through the record's event entry, or queued through the dispatcher.
    virtual void sendEvent(host::ModuleEvent& event) = 0;
    // Tells a choice pin's new index as of `time`: written into the module's variable before a
    // status event, or carried in a pin-update event.
    virtual void tellChoice(const PinInfo& pin, int16_t index, int32_t status, uint32_t time) = 0;
    // Calls the process entry for `count` samples of the pin buffers from `offset`.
    virtual void process(int32_t offset, int32_t count) = 0;

    // Runs a block of `count` samples with its pin changes (in sample order): `tell` hands the
    // module a change that takes effect `ahead` samples after the instance's clock, and `run`
    // covers the block's samples [from, to), advancing that clock.
    using Tell = std::function<void(const PinChange& change, int32_t ahead)>;
    using Run = std::function<void(int32_t from, int32_t to)>;
    virtual void runBlock(const std::vector<PinChange>& changes, int32_t count, const Tell& tell, const Run& run) = 0;

protected:
    // The generation's numbers for what every host asks.
    struct CommonOpcodes {
        int32_t open;
        int32_t close;
        int32_t setSampleRate;
        int32_t setBlockSize;
        int32_t getPinProperties;
    };
    explicit ModuleBinding(const CommonOpcodes& opcodes) : opcodes(opcodes) {}
    // Those of a generation whose dispatcher opcodes are the enumeration `Opcode`.
    template <typename Opcode>
    static CommonOpcodes commonOpcodes()
    {
        return {static_cast<int32_t>(Opcode::open), static_cast<int32_t>(Opcode::close),
                static_cast<int32_t>(Opcode::setSampleRate), static_cast<int32_t>(Opcode::setBlockSize),
                static_cast<int32_t>(Opcode::getPinProperties)};
    }

    // Calls the record's dispatcher entry; the record is there.
    virtual int32_t callDispatcher(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt) = 0;

    void* moduleRecord = nullptr;

private:
    const CommonOpcodes opcodes;
};

}  // namespace modhost
