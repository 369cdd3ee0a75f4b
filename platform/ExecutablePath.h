// Where the running program lives: a host finds the module libraries it ships with beside itself.
#pragma once

#include <string>

namespace platform {

// The running program's own file, with every symbolic link on the way resolved, so that a link
// to it in a folder on PATH still leads to its real folder. Empty when the system cannot tell.
std::string executablePath();

}  // namespace platform
