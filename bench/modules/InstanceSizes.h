// The memory one instance of each module holds, from the layout of the build it is compiled in
// (32-bit for the DLLs): object, plugs and buffers, as JSON.
#pragma once

#include <string>

namespace bench {

std::string instanceSizesJson(const char* flavour);

}  // namespace bench
