// The command line's faults as modhost tells them: one line that starts "modhost:", names the
// command, gives the nearest valid name where a typo is likely, and says where the help is.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>

namespace modhost {

// The message for a fault the parser of `cli` found, as its failure message.
std::string commandLineFault(const CLI::App* cli, const CLI::Error& error);

// Before the parser runs: a first argument that names none of `cli`'s commands is told here and
// gets its exit status; an empty result leaves the command line to the parser.
std::optional<int> refuseUnknownCommand(const CLI::App& cli, int argc, char** argv);

}  // namespace modhost
