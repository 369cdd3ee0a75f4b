// modhost: a command-line host for the module libraries.
#include "ProjectVersion.h"
#include "modhost/cli/App.h"
#include "modhost/cli/CommandLineFaults.h"
#include "modhost/cli/InfoCommand.h"
#if !defined(_WIN32)
#include "modhost/cli/PlayCommand.h"
#endif
#include "modhost/cli/RenderCommand.h"
#include "modhost/cli/ResponseCommand.h"
#include "modhost/cli/ValidateCommand.h"
#include "platform/StandardStreams.h"

#include <CLI/CLI.hpp>

#include <new>
#include <optional>
#include <string>

int main(int argc, char** argv)
{
    using namespace modhost;

    platform::useBinaryStandardOutput();

    // 1. Declare the commands; the one that runs sets `app.status`. Each finds module libraries
    // along its own search path.
    App app;
#if defined(_WIN32)
    CLI::App cli{"modhost: loads module libraries, describes them and renders patches offline"};
#else
    CLI::App cli{"modhost: loads module libraries, describes them, renders patches offline and plays them"};
#endif
    cli.require_subcommand(1);
    // Paths such as /tmp/x.wav are paths, also on Windows, never options.
    cli.allow_windows_style_options(false);
    cli.set_version_flag("--version", "modhost " PROJECT_VERSION_TEXT, "Print the version of modhost and exit");
    cli.failure_message(commandLineFault);
    addInfoCommand(cli, app);
    addRenderCommand(cli, app);
#if !defined(_WIN32)
    addPlayCommand(cli, app);
#endif
    addResponseCommand(cli, app);
    addValidateCommand(cli, app);

    // 2. Parse the command line and run the chosen command.
    if (const std::optional<int> refused = refuseUnknownCommand(cli, argc, argv))
        return *refused;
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
