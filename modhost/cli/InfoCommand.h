#pragma once

#include <CLI/CLI.hpp>

namespace modhost {

// `modhost info LIBRARY`: the module's identity and its pins.
void addInfoCommand(CLI::App& app, int& status);

}  // namespace modhost
