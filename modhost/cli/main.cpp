// modhost: a command-line host for the module libraries.
#include "modhost/cli/App.h"
#include "modhost/cli/InfoCommand.h"
#include "modhost/cli/PlayCommand.h"
#include "modhost/cli/RenderCommand.h"
#include "modhost/cli/ResponseCommand.h"
#include "modhost/cli/ValidateCommand.h"
#include "platform/StandardStreams.h"

#include <CLI/CLI.hpp>

#include <new>
#include <string>

int main(int argc, char** argv)
{
    using namespace modhost;

    platform::useBinaryStandardOutput();

    // 1. Declare the commands; the one that runs sets `app.status`. Each finds module libraries
    // along its own search path.
    App      app;
    CLI::App cli{"modhost: loads module libraries, describes them, renders patches offline and plays them"};
    cli.require_subcommand(1);
    // Paths such as /tmp/x.wav are paths, also on Windows, never options.
    cli.allow_windows_style_options(false);
    addInfoCommand(cli, app);
    addRenderCommand(cli, app);
    addPlayCommand(cli, app);
    addResponseCommand(cli, app);
    addValidateCommand(cli, app);

    // 2. Parse the command line and run the chosen command.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = cli.exit(e);
        return code == 0 ? exitOk : exitBadInput;
    } catch (const std::bad_alloc&) {
        // Whatever the command was writing is removed as its objects unwind.
        return fatal(exitOutOfMemory, "out of memory");
    }
    return app.status;
}
