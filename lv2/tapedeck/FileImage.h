// One file held in memory as stored on disk, header and all, so that the player's reads of it
// never reach the system: read-only once made, shared by every reader of the file.
#pragma once

#include "platform/WholeFile.h"

#include <cstdint>
#include <memory>

namespace lv2 {

struct FileImage {
    platform::FileIdentity     identity;  // identity.size bytes
    std::unique_ptr<uint8_t[]> bytes;
};

}  // namespace lv2
