// A Windows error code in words, for a message: the system's own text, with the code after it.
#pragma once

#include <string>

namespace platform {

// "Access is denied (Windows error 5)"; the code alone where the system has no text for it.
std::string windowsErrorText(unsigned long code);

}  // namespace platform
