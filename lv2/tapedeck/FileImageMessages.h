// Why a chosen file could not be held in memory: too large for the limit (named, with the option
// that sets it), unreadable, or more than the memory there is.
#pragma once

#include "lv2/tapedeck/FileImageRegistry.h"

#include <cstdint>
#include <string>

namespace lv2 {

// Why `load` left `path` without an image, for the host's log and the status parameter; empty
// when it has one or the file could not be opened (the player's own check tells that).
std::string imageRefusal(const std::string& path, const FileImageRegistry::Load& load, int64_t limit);

}  // namespace lv2
