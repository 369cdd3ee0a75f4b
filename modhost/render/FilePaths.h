// File names as a patch writes them: folders, and names taken relative to the patch's folder.
#pragma once

#include <string>

namespace modhost {

// The folder that holds `path`: "." for a bare name, "/" for a name at the root.
std::string folderOf(const std::string& path);

// True for "/x", "\x" and "C:x": names not taken relative to a folder.
bool isAbsolute(const std::string& path);

// `name` as seen from `folder`: unchanged when absolute.
std::string inFolder(const std::string& folder, const std::string& name);

}  // namespace modhost
