#include "modhost/cli/ValidateCommand.h"

#include "modhost/cli/App.h"
#include "modhost/validate/Checks.h"

#include <chrono>
#include <iostream>
#include <memory>

namespace modhost {

namespace {

struct ValidateCommandOptions {
    std::string               library;
    validate::ValidationOptions run;
};

int runValidate(const ValidateCommandOptions& options)
{
    // 1. Load the library.
    ModuleLibrary library;
    try {
        library.load(options.library);
    } catch (const Error& e) {
        return fatal(e);
    }

    // 2. Run every check; each prints its line.
    std::cout << "validating " << options.library << " at strictness " << options.run.strictness << ", seed "
              << options.run.seed << '\n';
    const auto start = std::chrono::steady_clock::now();
    validate::Validation validation(library, options.run, std::cout);
    validate::runAllChecks(validation);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "took " << static_cast<int64_t>(seconds * 10) / 10.0 << " s\n";

    // 3. Any failed check fails the run.
    return validation.failed() == 0 ? exitOk : exitFailure;
}

}  // namespace

void addValidateCommand(CLI::App& cli, App& app)
{
    auto options = std::make_shared<ValidateCommandOptions>();
    options->run.filesFolder = MODHOST_DEFAULT_WAVE_FOLDER;
    CLI::App* validate = cli.add_subcommand(
        "validate", "Stress a module library: instances, rates and blocks, random pin values, file changes, "
                    "host faults, leaks. Prints one line per check and exits 1 when any fails");
    validate->footer("Examples:\n"
                     "  modhost validate build/linux/bin/tapedeck.so\n"
                     "  modhost validate build/linux/bin/bandstack.so --strictness 10 --seed 7\n"
                     "  modhost validate tapedeck.dll --files recordings/");
    validate->add_option("library", options->library, "Path of the module library (.so or .dll)")->required();
    validate->add_option("--strictness", options->run.strictness, "1 to 10: how much each check does")
        ->check(CLI::Range(1, 10))
        ->capture_default_str();
    validate->add_option("--seed", options->run.seed, "Seed of every random choice; the same seed repeats a run")
        ->capture_default_str();
    validate->add_option("--files", options->run.filesFolder,
                         "Folder of WAVE files to play besides the built-in good and malformed ones")
        ->capture_default_str();
    validate->callback([options, &app] { app.status = runValidate(*options); });
}

}  // namespace modhost
