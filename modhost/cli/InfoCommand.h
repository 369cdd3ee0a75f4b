#pragma once

#include "modhost/cli/App.h"

#include <CLI/CLI.hpp>

namespace modhost {

// `modhost info LIBRARY`: the module's identity and its pins.
void addInfoCommand(CLI::App& cli, App& app);

}  // namespace modhost
