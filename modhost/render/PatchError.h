// A fault in a patch, told as one line that names the patch file, the line and the key.
#pragma once

#include "modhost/cli/App.h"

#include <stdexcept>
#include <string>

namespace modhost {

class PatchError : public std::runtime_error {
public:
    // "<file>:<line>: <key>: <message>"; a line of 0 is left out (the fault belongs to no line).
    PatchError(const std::string& file, int line, const std::string& key, const std::string& message,
               int status = exitBadInput);

    int status() const { return exitStatus; }

private:
    int exitStatus;
};

}  // namespace modhost
