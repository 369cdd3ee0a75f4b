// A pin as a module describes it, copied out of the module's record.
#pragma once

#include <cstdint>
#include <string>

namespace modhost {

struct PinInfo {
    int32_t     index = 0;
    std::string name;
    int32_t     direction = 0;
    int32_t     datatype = 0;
    std::string defaultText;  // empty when the module gave none
    std::string extraText;
    uint32_t    flags = 0;
    void*       variable = nullptr;  // the module variable the host writes
};

}  // namespace modhost
