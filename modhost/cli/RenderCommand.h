#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace modhost {

// `modhost render PATCH.toml [-o OUT.wav]`: runs a patch offline into a WAVE file.
// `moduleFolder` holds the module libraries the patch names by short name.
void addRenderCommand(CLI::App& app, int& status, const std::string& moduleFolder);

// The whole command, for tests: its exit status; messages go to stderr, the summary to stdout.
int runRender(const std::string& patchPath, const std::string& outputPath, const std::string& moduleFolder);

}  // namespace modhost
