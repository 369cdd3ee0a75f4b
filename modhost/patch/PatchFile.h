// Reading a patch file (TOML) into a Patch. Syntax and type faults are thrown as patch errors.
#pragma once

#include "modhost/patch/Patch.h"

#include <string>
#include <vector>

namespace modhost {

// Throws a patch error (PatchError.h) for a file that cannot be read, bad TOML, unknown top-level keys, values of
// the wrong type or out of range, and duplicate module names. `overrides` are KEY=VALUE settings
// over the file's own (PatchOverrides.h).
Patch loadPatchFile(const std::string& path, const std::vector<std::string>& overrides = {});

// The same from text, for `path` as the name in messages and the folder of relative names.
Patch parsePatch(const std::string& text, const std::string& path, const std::vector<std::string>& overrides = {});

}  // namespace modhost
