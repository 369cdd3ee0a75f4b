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

std::string patchFilePath(const std::string& folder, const std::string& name)
{
    return !name.empty() && name[0] == '/' ? name : folder + "/" + name;
}

}  // namespace platform
