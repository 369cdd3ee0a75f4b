// What a module library says of itself: its identity and its pins.
#pragma once

#include "modhost/lib/ModuleLibrary.h"
#include "modhost/lib/PinInfo.h"

#include <string>
#include <vector>

namespace modhost {

struct ModuleDescription {
    std::string          id;
    std::string          name;
    std::string          about;
    int32_t              revision = 0;  // 0 when the library's generation gives none
    std::vector<PinInfo> pins;
};

// Asks the library through a temporary instance, which it closes again. Throws Error (library)
// when the library makes no instance or its module does not name itself.
ModuleDescription describeModule(const ModuleLibrary& library);

}  // namespace modhost
