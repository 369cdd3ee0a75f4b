// modhost: a command-line host for the module libraries.
#include "modhost/cli/App.h"
#include "modhost/cli/InfoCommand.h"
#include "modhost/cli/RenderCommand.h"
#include "modhost/cli/ResponseCommand.h"
#include "modhost/cli/ValidateCommand.h"
#include "platform/StandardStreams.h"

#include <CLI/CLI.hpp>

#include <string>

int main(int argc, char** argv)
{
    using namespace modhost;

    platform::useBinaryStandardOutput();

    // 1. Declare the commands; each sets `status` when it runs.
    CLI::App app{"modhost: loads module libraries, describes them, renders patches offline"};
    app.require_subcommand(1);
    // Paths such as /tmp/x.wav are paths, also on Windows, never options.
    app.allow_windows_style_options(false);
    int status = exitOk;
    // The module libraries "tapedeck" and "bandstack" are found next to the program.
    const std::string program = argv[0];
    const size_t slash = program.find_last_of("/\\");
    const std::string moduleFolder = slash == std::string::npos ? "." : program.substr(0, slash);
    addInfoCommand(app, status);
    addRenderCommand(app, status, moduleFolder);
    addResponseCommand(app, status, moduleFolder);
    addValidateCommand(app, status);

    // 2. Parse the command line and run the chosen command.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? exitOk : exitBadInput;
    }
    return status;
}
