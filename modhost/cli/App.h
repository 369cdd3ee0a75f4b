// What every modhost command shares: the status the run ends with, how a command ends on failure,
// and where it looks for module libraries. The only place that turns a fault into an exit status.
#pragma once

#include "modhost/lib/Error.h"

#include <CLI/CLI.hpp>

#include <cstdarg>
#include <string>
#include <vector>

namespace modhost {

// Exit statuses, one per kind of failure, so scripts can tell them apart.
enum ExitStatus : int {
    exitOk = 0,
    exitFailure = 1,        // the command ran and found a fault (a failed check, a failed write)
    exitBadInput = 2,       // the command line or a patch file is wrong
    exitNoLibrary = 3,      // a module library could not be loaded or made no instance
    exitOutOfMemory = 4,    // the system gave no more memory
    exitInterrupted = 130,  // Ctrl-C stopped the command, as a shell counts a SIGINT
};

struct App {
    int status = exitOk;  // set by the command that runs
};

// The exit status of a fault of this kind.
int exitStatus(ErrorKind kind);

// Prints "modhost: <message>" to stderr and returns `status`, for `return fatal(...)`.
int fatal(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same for a fault, with its kind's status; "modhost: <file>: <message>" when a file is named.
int fatal(const Error& error, const std::string& file = "");

// --module-path DIR on `command`: folders searched first for libraries named by short name.
void addModulePathOption(CLI::App& command, std::vector<std::string>& folders);

}  // namespace modhost
