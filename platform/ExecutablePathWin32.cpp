/*
 * Asks Windows for the running program's path; a length that fills the buffer means it was cut
 * short, and is answered as empty.
 */
#include "platform/ExecutablePath.h"

#include <windows.h>

namespace platform {

std::string executablePath()
{
    char        path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return {};
    return std::string(path, length);
}

}  // namespace platform
