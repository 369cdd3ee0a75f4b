// One host pin of a factory-export module: where its value lives, which pin it is, and the status
// the host last gave it.
#pragma once

#include <cstdint>

namespace tapedeck {

class FileModuleBase;

class Plug {
public:
    Plug() = default;
    virtual ~Plug() = default;

    // Binds the plug to pin `index`. With no module variable the plug keeps the value in its own
    // storage, shaped by the datatype; a signal plug asks the host for its buffer's address.
    void bind(FileModuleBase* owner, int32_t index, int32_t datatype, void* variable) noexcept;

    // A pin-status event: the plug shows `status` while the owner is told. Status 1 is visible
    // only then; it reads 0 afterwards. The host has already written the pin's new value.
    void applyStatus(int32_t status) noexcept;

    bool    bound() const { return owner != nullptr; }
    void*   getVariable() const { return variable; }
    int32_t getIndex() const { return index; }
    int32_t getStatus() const { return status; }
    int32_t getDatatype() const { return datatype; }

private:
    void*           variable = nullptr;  // the pin's value: a module variable, `storage`, or null
    FileModuleBase* owner = nullptr;
    int32_t         index = 0;   // the pin number the host uses in events and requests
    int32_t         status = 0;  // as the latest pin-status event delivered it
    int32_t         datatype = 0;
    union {
        int8_t    byte;
        int16_t   half;
        uint32_t  word;
        uintptr_t address;
    } storage{};
};

}  // namespace tapedeck
