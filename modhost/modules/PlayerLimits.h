// What the player takes on its file name pin, as the host checks it before a patch plays.
#pragma once

#include "tapedeck/FilePlayerModule.h"

#include <cstddef>

namespace modhost {

// The most characters of a file name the player reads: its name buffer less the terminating zero.
inline constexpr size_t playerFileNameLength = tapedeck::FilePlayerModule::fileNameSize - 1;

}  // namespace modhost
