// The folder of a file name, as the host takes names relative to a patch's folder and puts
// temporary files beside their targets.
#pragma once

#include <string>

namespace modhost {

// The folder that holds `path`: "." for a bare name, "/" for a name at the root.
std::string folderOf(const std::string& path);

}  // namespace modhost
