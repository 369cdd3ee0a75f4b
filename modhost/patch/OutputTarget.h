// What a render may write to: never the patch, nor any file the patch reads.
#pragma once

#include "modhost/patch/PatchBinding.h"

#include <string>

namespace modhost {

// Throws a patch error when `target` is, by identity rather than by name (a link, another spelling),
// the patch file, one of its module libraries or a file one of its pins reads; the message
// names the patch's line and key of that file.
void checkOutputIsNoInput(const std::string& target, const std::string& patchPath, const BoundPatch& patch);

}  // namespace modhost
