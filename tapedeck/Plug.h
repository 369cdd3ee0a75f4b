// One host pin of a factory-export module: where its value lives and the status the host gave it.
#pragma once

#include <cstdint>

namespace tapedeck {

class FileModuleBase;

class Plug {
public:
    virtual ~Plug() = default;

    // Binds the plug to pin `index`. With no module variable the plug keeps the value in its own
    // storage, shaped by the datatype; a signal plug asks the host for its buffer's address.
    void bind(FileModuleBase* owner, int32_t index, int32_t datatype, void* variable);

    bool bound() const { return owner != nullptr; }

    void*           variable = nullptr;  // the pin's value: a module variable, `storage`, or null
    FileModuleBase* owner = nullptr;
    int32_t         index = 0;           // the pin number the host uses in events and requests
    int32_t         status = 0;          // as the latest pin-status event delivered it
    int32_t         datatype = 0;
    union {
        int8_t    byte;
        int16_t   half;
        uint32_t  word;
        uintptr_t address;
    } storage{};
};

}  // namespace tapedeck
