// A module's comma-separated list (a choice pin's choices, a signal pin's range) as its items.
#pragma once

#include <string>
#include <vector>

namespace modhost {

// The items as the module wrote them, spaces kept: "" is one empty item.
std::vector<std::string> splitList(const std::string& list);

}  // namespace modhost
