// A change the host tells a module of, at a sample of the block it runs.
#pragma once

#include <cstdint>

namespace modhost {

struct PinChange {
    int32_t offset;
    int32_t pin;
    int32_t status;
    bool    isChoice;
    int16_t choice;  // the new index of a choice pin
};

}  // namespace modhost
