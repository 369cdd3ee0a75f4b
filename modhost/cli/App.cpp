/*
 * Turns a fault into one line on stderr and the status the process exits with. The overload that
 * takes an Error gets its status from exitStatus and hands the text to the printf-style one, so
 * both kinds of failure print alike.
 */
#include "modhost/cli/App.h"

#include <cstdio>

namespace modhost {

int exitStatus(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::badInput:
        return exitBadInput;
    case ErrorKind::library:
        return exitNoLibrary;
    case ErrorKind::output:
        return exitFailure;
    case ErrorKind::interrupted:
        return exitInterrupted;
    }
    // Reached only by a value outside the four kinds, which would otherwise run off the end of the
    // function.
    return exitFailure;
}

int fatal(int status, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::fputs("modhost: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    return status;
}

int fatal(const Error& error, const std::string& file)
{
    // The message is passed as an argument to %s and not as the format, so a % in it prints as it
    // stands.
    if (file.empty())
        return fatal(exitStatus(error.kind()), "%s", error.what());
    return fatal(exitStatus(error.kind()), "%s: %s", file.c_str(), error.what());
}

void addModulePathOption(CLI::App& command, std::vector<std::string>& folders)
{
    // One folder per --module-path: a vector option would otherwise also swallow the words after
    // it, such as the library or patch name.
    command
        .add_option("--module-path", folders,
                    "Folder to look in first for a module library named by its short name (tapedeck, "
                    "bandstack); may be given more than once. Then come the folders of MODHOST_MODULE_PATH, "
                    "the program's own folder and the install folder PREFIX/lib/tapedeck-bandstack")
        ->type_name("DIR")
        ->allow_extra_args(false);
}

}  // namespace modhost
