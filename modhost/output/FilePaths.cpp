/*
 * Cuts a path before its last slash or backslash, keeping a root slash.
 */
#include "modhost/output/FilePaths.h"

namespace modhost {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return ".";
    return path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace modhost
