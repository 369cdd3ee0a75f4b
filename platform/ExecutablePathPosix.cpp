#include "platform/ExecutablePath.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace platform {

std::string executablePath()
{
    // The kernel's link names the file itself, whatever links the program was started through.
    char          path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    path[length] = '\0';
    char real[PATH_MAX];
    return realpath(path, real) ? std::string(real) : std::string(path, static_cast<size_t>(length));
}

}  // namespace platform
