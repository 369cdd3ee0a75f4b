#include "platform/NativePath.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace platform {

std::string nativeAbsolutePath(const std::string& path)
{
    if (path.empty())
        return {};
    if (path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return {};
    return std::string(cwd) + "/" + path;
}

// A patch written on Windows may name "C:..." or "\\...": such names are not taken from the folder
// either, here as there.
std::string patchFilePath(const std::string& folder, const std::string& name)
{
    const bool absolute = (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() > 1 && name[1] == ':');
    if (absolute)
        return name;
    // A "./" before the name adds nothing to the folder it is taken from, and reads doubled in messages.
    size_t start = 0;
    while (name.compare(start, 2, "./") == 0)
        start += 2;
    return folder + "/" + name.substr(start);
}

}  // namespace platform
