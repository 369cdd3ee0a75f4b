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

// Asks the library through a temporary instance, which it closes again.
bool describeModule(const ModuleLibrary& library, ModuleDescription& description, std::string& error);

}  // namespace modhost
