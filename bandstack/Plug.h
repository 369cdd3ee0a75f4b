// One host pin of an entry-point module: where its value lives, which pin it is, and the status
// the host last gave it.
#pragma once

#include <cstdint>

namespace bandstack {

class EntryModuleBase;

class Plug {
public:
    Plug() = default;
    virtual ~Plug() = default;

    // Set by the module base when it opens, from the pin's description.
    void bind(EntryModuleBase* owner, int32_t index, int32_t datatype, void* variable) noexcept;

    // A pin-update event: stores `value` in the pin's variable as its datatype says, then tells
    // the owner. Status 1 is visible only while the owner is told; it reads 0 afterwards. Returns
    // the owner's answer.
    int32_t applyUpdate(int32_t status, int32_t value) noexcept;

    // Gives the host this pin's new status together with the sample time `clock`.
    int32_t reportStatus(uint32_t clock, int32_t status) noexcept;
    // Host opcode 4 for this pin: `first` travels in the pointer argument, `second` as the value.
    int32_t pinRequest4(int32_t first, int32_t second) noexcept;
    // Host opcode 1 for this pin: true when the host answers non-zero.
    bool pinQuery1() noexcept;
    // The sample of this pin's buffer that is current at the owner's sample clock, or 0 when the
    // pin has no buffer or the host names a sample outside the block.
    float currentSample() noexcept;

    bool    bound() const { return owner != nullptr; }
    void*   getVariable() const { return variable; }
    int32_t getIndex() const { return index; }
    int32_t getStatus() const { return status; }
    int32_t getDatatype() const { return datatype; }

private:
    void*            variable = nullptr;  // the module variable named by the pin's description
    EntryModuleBase* owner = nullptr;
    int32_t          index = 0;   // the pin number the host uses in events and requests
    int32_t          status = 0;  // as the latest pin-update event carried it
    int32_t          datatype = 0;
};

}  // namespace bandstack
