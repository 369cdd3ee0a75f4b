// The patch messages about the file parameter: a patch:Set that names the file, a patch:Get that
// asks for it, and the patch:Set that answers or announces it; the same for the file's status.
#pragma once

#include "lv2/tapedeck/TapedeckUris.h"

#include <lv2/atom/forge.h>

#include <cstdint>

namespace lv2 {

// The path a patch:Set of the file parameter carries, up to its first zero, which `size` counts;
// null for any other message, or for a path that is not terminated.
const char* fileSetPath(const TapedeckUris& uris, const LV2_Atom_Object* message, uint32_t* size);

// True for a patch:Get of the parameter, or of every parameter.
bool isGetOf(const TapedeckUris& uris, const LV2_Atom_Object* message, LV2_URID parameter);

// Writes an event at `frames` of a patch:Set of the file parameter to `path` (`length` bytes, no
// terminating zero) at the forge's position, or nothing when the sequence lacks the room.
void writeFileSet(LV2_Atom_Forge* forge, const TapedeckUris& uris, int64_t frames, const char* path, uint32_t length);

// The same for the status parameter and `text`.
void writeStatusSet(LV2_Atom_Forge* forge, const TapedeckUris& uris, int64_t frames, const char* text, uint32_t length);

}  // namespace lv2
