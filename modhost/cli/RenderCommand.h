#pragma once

#include "modhost/cli/App.h"
#include "modhost/lib/ModuleSearchPath.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace modhost {

// `modhost render PATCH.toml [-o OUT.wav]`: runs a patch offline into a WAVE file.
void addRenderCommand(CLI::App& cli, App& app);

struct RenderOptions {
    std::string              output;         // empty: the patch's own, else the patch's name with .wav
    bool                     quiet = false;  // no warnings
    std::vector<std::string> overrides = {};  // KEY=VALUE over the patch's own settings
};

// --set KEY=VALUE, as many as given, for a command that runs a patch.
void addOverrideOption(CLI::App& command, std::vector<std::string>& overrides);

// The whole command, for tests: its exit status; messages, warnings and the summary go to stderr.
// `modules` finds the libraries the patch names by short name.
int runRender(const std::string& patchPath, const RenderOptions& options, const ModuleSearchPath& modules);

}  // namespace modhost
