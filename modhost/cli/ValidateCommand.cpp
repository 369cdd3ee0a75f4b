/*
 * Loads one module library, runs every check on it and turns the result into an exit status. The
 * checks share a Validation, which holds the library, the options and the stream to print to, and
 * whose count of failures decides the status. A library that cannot be found or loaded ends the
 * run before any check starts.
 */
#include "modhost/cli/ValidateCommand.h"

#include "modhost/cli/App.h"
#include "modhost/lib/ModuleSearchPath.h"
#include "modhost/validate/Checks.h"

#include <chrono>
#include <iostream>
#include <memory>

namespace modhost {

namespace {

struct ValidateCommandOptions {
    std::string                 library;
    validate::ValidationOptions run;
    std::vector<std::string>    modulePath;
};

int runValidate(const ValidateCommandOptions& options)
{
    // 1. Find and load the library.
    ModuleLibrary library;
    // The library is declared outside the try block because the checks below use it, and it must
    // outlive `validation`.
    try {
        library.load(ModuleSearchPath::standard(options.modulePath).resolve(options.library));
    } catch (const Error& e) {
        return fatal(e);
    }

    // 2. Run every check; each prints its line.
    std::cout << "validating " << library.path() << " at strictness " << options.run.strictness << ", seed "
              << options.run.seed << '\n';
    // A steady clock is not moved by changes to the system time during a long run.
    const auto           start = std::chrono::steady_clock::now();
    validate::Validation validation(library, options.run, std::cout);
    validate::runAllChecks(validation);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The cast cuts to tenths without rounding: 12.37 s becomes 123, then 12.3.
    std::cout << "took " << static_cast<int64_t>(seconds * 10) / 10.0 << " s\n";

    // 3. Any failed check fails the run.
    return validation.failed() == 0 ? exitOk : exitFailure;
}

}  // namespace

void addValidateCommand(CLI::App& cli, App& app)
{
    // Holds the defaults until parsing overwrites them, and stays alive through the callback's
    // copy of the pointer.
    auto      options = std::make_shared<ValidateCommandOptions>();
    CLI::App* validate =
        cli.add_subcommand("validate",
                           "Stress a module library: instances, rates and blocks, random pin values, file changes, "
                           "host faults, leaks. Prints one line per check and exits 1 when any fails");
    validate->footer(
        "Examples:\n"
        "  modhost validate tapedeck\n"
        "  modhost validate bandstack --strictness 10 --seed 7\n"
        "  modhost validate tapedeck --files recordings/");
    validate->add_option("library", options->library, "tapedeck, bandstack or the path of a module library")
        ->required();
    // The range is enforced while parsing, so a strictness of 0 or 11 never reaches runValidate().
    validate->add_option("--strictness", options->run.strictness, "1 to 10: how much each check does")
        ->check(CLI::Range(1, 10))
        ->capture_default_str();
    validate->add_option("--seed", options->run.seed, "Seed of every random choice; the same seed repeats a run")
        ->capture_default_str();
    validate
        ->add_option("--files", options->run.filesFolder,
                     "Folder of WAVE files to play besides the good and malformed ones the checks write "
                     "themselves into a temporary folder")
        ->type_name("DIR");
    addModulePathOption(*validate, options->modulePath);
    // The status lands in `app`, which is captured by reference and must still exist when the
    // command line is parsed.
    validate->callback([options, &app] { app.status = runValidate(*options); });
}

}  // namespace modhost
