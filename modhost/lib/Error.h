// The one way a fault travels out of the host library and the renderer: an exception with the
// whole message in one line and the kind of fault. cli/ alone turns the kind into an exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace modhost {

enum class ErrorKind {
    badInput,     // the command line, a patch file or a setting in it is wrong
    library,      // a module library could not be loaded, or made no instance
    output,       // a file could not be written
    interrupted,  // an interrupt stopped the command before it completed
};

class Error : public std::runtime_error {
public:
    Error(ErrorKind errorKind, const std::string& message) : std::runtime_error(message), errorKind(errorKind) {}

    ErrorKind kind() const { return errorKind; }

private:
    ErrorKind errorKind;
};

}  // namespace modhost
