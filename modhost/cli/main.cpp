// modhost: a command-line host for the module libraries.
#include "modhost/cli/App.h"
#include "modhost/cli/InfoCommand.h"
#include "platform/StandardStreams.h"

#include <CLI/CLI.hpp>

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
    addInfoCommand(app, status);

    // 2. Parse the command line and run the chosen command.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? exitOk : exitBadInput;
    }
    return status;
}
