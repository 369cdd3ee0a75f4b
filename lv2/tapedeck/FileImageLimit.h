// The largest file tapedeck.lv2 holds in memory, in bytes: 1 GiB, or what the host sets in the
// option td:fileImageLimit (an atom:Long or atom:Int of bytes, given at instantiation). A larger
// file is refused, since reading it from disk as it plays would block the audio thread.
#pragma once

#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>

namespace lv2 {

constexpr const char* fileImageLimitUri = "urn:tapedeck-bandstack:tapedeck#fileImageLimit";
constexpr int64_t     defaultFileImageLimit = int64_t{1} << 30;

// The host's limit when it sets a positive one; otherwise the default.
int64_t fileImageLimit(const LV2_Options_Option* options, LV2_URID_Map* map);

}  // namespace lv2
