// What the host's log hears when a chosen file could not be held in memory: too large for the
// limit (named, with the option that sets it), unreadable, or more than the memory there is.
#pragma once

#include "lv2/tapedeck/FileImageRegistry.h"

#include <lv2/log/logger.h>

#include <cstdint>
#include <string>

namespace lv2 {

// Logs why `load` left `path` without an image and answers true; answers false, logging
// nothing, when it has one or the file could not be opened (the player's own check tells that).
bool logImageRefusal(LV2_Log_Logger& logger, const std::string& path, const FileImageRegistry::Load& load,
                     int64_t limit);

}  // namespace lv2
