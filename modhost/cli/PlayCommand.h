#pragma once

#include "modhost/cli/App.h"

#include <CLI/CLI.hpp>

namespace modhost {

// `modhost play PATCH.toml`: runs a patch in real time on the system's default audio output.
void addPlayCommand(CLI::App& cli, App& app);

}  // namespace modhost
