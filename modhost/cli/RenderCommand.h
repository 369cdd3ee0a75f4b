#pragma once

#include "modhost/cli/App.h"

#include <CLI/CLI.hpp>

#include <string>

namespace modhost {

// `modhost render PATCH.toml [-o OUT.wav]`: runs a patch offline into a WAVE file.
// The module libraries the patch names by short name are found in `app.moduleFolder`.
void addRenderCommand(CLI::App& cli, App& app);

// The whole command, for tests: its exit status; messages go to stderr, the summary to stdout.
int runRender(const std::string& patchPath, const std::string& outputPath, const std::string& moduleFolder);

}  // namespace modhost
