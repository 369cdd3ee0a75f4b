#pragma once

#include "modhost/cli/App.h"
#include "modhost/lib/ModuleSearchPath.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace modhost {

// `modhost response LIBRARY [PIN=VALUE ...] [-o FILE.svg|.csv] [--rate R]`: measures and plots the
// magnitude response of a one-in, one-out module.
void addResponseCommand(CLI::App& cli, App& app);

// The whole command, for tests and `make demo`: its exit status. An empty `output` prints CSV.
int runResponse(const std::string& library, const std::vector<std::string>& settings, const std::string& output,
                double sampleRate, const ModuleSearchPath& modules);

}  // namespace modhost
