// Settings given on the command line over the patch file's own: `--set deck.Pitch=6 --set seconds=30`.
#pragma once

#include <toml++/toml.h>

#include <string>
#include <vector>

namespace modhost {

// The source name of every value an override puts into a patch: messages name no line for it.
inline constexpr char overrideSource[] = "--set";

// Sets each KEY=VALUE into `root`, the patch as read, in the order given: KEY is a top-level key
// (seconds), a module's key by the module's name (deck.Pitch) or an [output] key (output.gain_db);
// VALUE is a TOML value (6, "Rev", [[0, 5], [1, 6]]), or where it reads as none the text itself
// (Rev, 100 Hz). Throws a patch error naming `path` for a key the patch has no place for.
void applyOverrides(toml::table& root, const std::vector<std::string>& overrides, const std::string& path);

}  // namespace modhost
