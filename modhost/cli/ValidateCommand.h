#pragma once

#include <CLI/CLI.hpp>

namespace modhost {

// `modhost validate LIBRARY`: stresses a module library as a plug-in validator does.
void addValidateCommand(CLI::App& app, int& status);

}  // namespace modhost
