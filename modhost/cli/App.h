// What every modhost command shares: its name for messages, and how it ends on failure.
#pragma once

#include <cstdarg>
#include <string>

namespace modhost {

// Exit statuses, one per kind of failure, so scripts can tell them apart.
enum ExitStatus : int {
    exitOk = 0,
    exitFailure = 1,     // the command ran and found a fault (a failed check, a failed write)
    exitBadInput = 2,    // the command line or a patch file is wrong
    exitNoLibrary = 3,   // a module library could not be loaded or made no instance
};

// Prints "modhost: <message>" to stderr and returns `status`, for `return fatal(...)`.
int fatal(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace modhost
