/*
 * Splits and joins path names as plain text, accepting both slash styles and never touching the
 * disk.
 */
#include "modhost/render/FilePaths.h"

namespace modhost {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    // A slash at position 0 is kept: "/a.toml" gives "/", "x/a.toml" gives "x".
    return path.substr(0, slash == 0 ? 1 : slash);
}

bool isAbsolute(const std::string& path)
{
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

std::string inFolder(const std::string& folder, const std::string& name)
{
    return isAbsolute(name) ? name : folder + "/" + name;
}

}  // namespace modhost
