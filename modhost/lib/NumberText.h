// A number as the host's messages write it.
#pragma once

#include <string>

namespace modhost {

// At most six significant digits, without trailing zeros: "0.5", "110", "1e-07".
std::string numberText(double value);

}  // namespace modhost
