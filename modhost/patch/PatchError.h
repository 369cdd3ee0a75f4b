// A fault in a patch, or in settings given on a command line, told as one line that names the
// file, the line and the key.
#pragma once

#include "modhost/lib/Error.h"

#include <string>

namespace modhost {

// The line of a value the command line set over the patch's own (--set): it has none in the file.
constexpr int overrideLine = -1;

// "<file>:<line>: <key>", or "<file>: --set <key>" for a value set by an override; a line of 0
// is left out (the fault belongs to no line), and so is an empty key.
std::string patchPlace(const std::string& file, int line, const std::string& key);

// "<place>: <message>".
Error patchError(const std::string& file, int line, const std::string& key, const std::string& message,
                 ErrorKind kind = ErrorKind::badInput);

}  // namespace modhost
