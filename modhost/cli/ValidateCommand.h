#pragma once

#include "modhost/cli/App.h"

#include <CLI/CLI.hpp>

namespace modhost {

// `modhost validate LIBRARY`: stresses a module library as a plug-in validator does.
void addValidateCommand(CLI::App& cli, App& app);

}  // namespace modhost
