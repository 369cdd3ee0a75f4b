// One file held in memory as stored on disk, header and all, so that the player's reads of it
// never reach the system: read-only once made, shared by every reader of the file.
#pragma once

#include "platform/WholeFile.h"

namespace lv2 {

struct FileImage {
    platform::FileIdentity identity;  // identity.size bytes
    platform::FileBytes    bytes;
};

}  // namespace lv2
