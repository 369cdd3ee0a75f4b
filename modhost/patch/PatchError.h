// A fault in a patch, or in settings given on a command line, told as one line that names the
// file, the line and the key.
#pragma once

#include "modhost/lib/Error.h"

#include <string>

namespace modhost {

// "<file>:<line>: <key>: <message>"; a line of 0 is left out (the fault belongs to no line), and
// so is an empty key.
Error patchError(const std::string& file, int line, const std::string& key, const std::string& message,
                 ErrorKind kind = ErrorKind::badInput);

}  // namespace modhost
