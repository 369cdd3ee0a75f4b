/*
 * Measures how a single module changes the level of each frequency and writes the curve as a table
 * or a picture. runResponse builds a patch in memory holding just that module, turns the PIN=VALUE
 * arguments into pin settings, binds it with bindPatch as a patch file would be, and hands the
 * result to measureResponse. The curve goes to standard output as CSV, or through a PendingFile
 * that is committed only once the whole text has been written. Arguments and modules that cannot
 * be measured are refused before any output is created.
 */
#include "modhost/cli/ResponseCommand.h"

#include "modhost/cli/App.h"
#include "modhost/cli/BandMarks.h"
#include "modhost/lib/ModuleDescription.h"
#include "modhost/output/PendingFile.h"
#include "modhost/patch/PatchBinding.h"
#include "modhost/patch/PatchLimits.h"
#include "modhost/patch/PatchError.h"
#include "modhost/response/ResponseMeasurement.h"
#include "modhost/response/ResponsePlot.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>

namespace modhost {

namespace {

struct ResponseOptions {
    std::string              library;
    std::vector<std::string> settings;
    std::string              output;
    double                   rate = 44100.0;
    std::vector<std::string> modulePath;
};

// Stands where a patch file's path would be in error messages, as the settings here come from no
// file.
const char* commandLine = "command line";

bool endsWith(const std::string& text, const std::string& end)
{
    // The size test comes first: without it the subtraction would wrap around for a text shorter
    // than the ending. Case counts, so "eq.SVG" does not end in ".svg".
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "Mid Gain=12" is 12 V; "Direction=Rev" a choice; a file name for a text pin.
PinSetting settingFrom(const std::string& argument)
{
    // The first equals sign divides the argument, so a value may contain more of them: "A=b=c"
    // sets pin "A" to "b=c". A sign at position 0 would leave the pin without a name.
    const size_t equals = argument.find('=');
    if (equals == std::string::npos || equals == 0)
        throw patchError(commandLine, 0, argument, "a setting is PIN=VALUE, such as \"Mid Gain=12\"");
    PinSetting setting;
    setting.pin = argument.substr(0, equals);
    const std::string value = argument.substr(equals + 1);
    char*             end = nullptr;
    const double      volts = std::strtod(value.c_str(), &end);
    // A number must use up the whole value: "12" does, while "1 kHz" stops after the 1 and is
    // passed on as text. An empty value needs its own test, since there strtod stops at once,
    // which is also the end, and it would pass as 0 V.
    if (!value.empty() && end == value.c_str() + value.size()) {
        setting.kind = PinSetting::Kind::number;
        setting.volts = volts;
    } else {
        setting.kind = PinSetting::Kind::text;
        setting.text = value;
    }
    return setting;
}

// The module's own name and identifier, for the title and the bands it marks; the library's name
// alone when the module gives none.
ModuleDescription describedOr(const ModuleLibrary& library, const std::string& libraryName)
{
    try {
        return describeModule(library);
    } catch (const Error&) {
        // A module without a description can still be measured; only its name is set, and its
        // identifier keeps the default value.
        ModuleDescription named;
        named.name = libraryName;
        return named;
    }
}

std::string titleOf(const std::string& name, const std::vector<std::string>& settings, double rate)
{
    // With the name "bandstack" and the setting "Mid Cut=6" at 44100 Hz this gives "bandstack, Mid
    // Cut=6 (44100 Hz)". A fraction of a hertz is cut off.
    std::string title = name;
    for (const std::string& s : settings)
        title += ", " + s;
    return title + " (" + std::to_string(static_cast<int>(rate)) + " Hz)";
}

}  // namespace

int runResponse(const std::string& libraryName, const std::vector<std::string>& settings, const std::string& output,
                double sampleRate, const ModuleSearchPath& modules)
{
    if (!isSampleRate(sampleRate))
        return fatal(exitBadInput, "--rate: %s, as in a patch", sampleRateRule);
    // No output name means a table on standard output, so it has to count as CSV here.
    const bool csv = output.empty() || endsWith(output, ".csv");
    if (!output.empty() && !csv && !endsWith(output, ".svg"))
        return fatal(exitBadInput, "%s: the output is a .svg picture or a .csv table", output.c_str());

    // 1. One module, its pins set from the command line, bound like a patch of it alone; its first
    // signal input gets the impulse. A name the search does not know is told in the search's words.
    Patch setup;
    setup.path = commandLine;
    setup.folder = ".";
    setup.sampleRate = sampleRate;
    setup.blockSize = 1024;
    BoundPatch patch;
    try {
        // The reference stays valid because no second module is added after it.
        PatchModule& module = setup.modules.emplace_back();
        module.name = libraryName;
        module.library = modules.resolve(libraryName);
        for (const std::string& s : settings)
            module.pins.push_back(settingFrom(s));
        // The return type is spelled out because the body only throws; it would otherwise be
        // deduced as void.
        const auto noConnections = [](const PinReference& reference, const std::string& key) -> OutputChannel {
            throw patchError(commandLine, 0, key,
                             "a measured module takes no connection (\"" + reference.module + "." + reference.pin +
                                 "\")");
        };
        patch = bindPatch(setup, modules, PatchTerms{"LIBRARY", noConnections});
    } catch (const Error& e) {
        return fatal(e);
    }
    const BoundModule& measured = patch.modules.front();
    const int32_t      inputPin = responseInputPin(*measured.instance);
    const int32_t      outputPin = responseOutputPin(*measured.instance);
    // A negative index means that there is no such pin, so this test must come before the indexes
    // are cast to size_t below.
    if (inputPin < 0 || outputPin < 0)
        return fatal(exitBadInput, "%s: the module has no signal input and output to measure", libraryName.c_str());
    const std::string       inputName = measured.instance->pins()[static_cast<size_t>(inputPin)].name;
    const std::string       outputName = measured.instance->pins()[static_cast<size_t>(outputPin)].name;
    const ModuleDescription description = describedOr(*measured.library, libraryName);

    // 2. Measure; a module whose output the impulse never reaches has no response to show.
    const ResponseCurve curve =
        measureResponse(patch, bandMarks(description.id, *measured.instance, measured.feeds, sampleRate));
    if (curve.silent)
        return fatal(exitBadInput,
                     "%s: an impulse on its input \"%s\" never reaches its output \"%s\"; response measures a "
                     "module that passes a signal from input to output, such as bandstack",
                     libraryName.c_str(), inputName.c_str(), outputName.c_str());

    // 3. The picture or the table.
    if (output.empty()) {
        writeResponseCsv(std::cout, curve);
        return exitOk;
    }
    PendingFile file(output);
    try {
        file.create();
    } catch (const Error& e) {
        return fatal(e, output);
    }
    {
        // The inner block closes the stream before commit() puts the file in place. Binary mode
        // keeps line ends as they are written on each platform.
        std::ofstream out(file.partialPath(), std::ios::binary);
        if (csv)
            writeResponseCsv(out, curve);
        else
            writeResponseSvg(out, curve, titleOf(description.name, settings, sampleRate));
        // One test covers a failed open, a failed write and a failed flush, since the stream keeps
        // its error state.
        if (!out.flush())
            return fatal(exitFailure, "cannot write %s", output.c_str());
    }
    try {
        file.commit();
    } catch (const Error& e) {
        return fatal(e, output);
    }
    // Names the file once it is in place; the branch for standard output has returned earlier, so
    // this line does not mix with its table.
    std::printf("%s\n", output.c_str());
    return exitOk;
}

void addResponseCommand(CLI::App& cli, App& app)
{
    // Shared with the callback, which runs after this function has returned; CLI11 fills the
    // fields in between.
    auto      options = std::make_shared<ResponseOptions>();
    CLI::App* response = cli.add_subcommand("response", "Measure and plot the magnitude response of a module");
    response->footer(
        "The module's first signal input receives a unit impulse (10 V for one sample); its first signal\n"
        "output is recorded for at least two seconds, and on until it has died away, and its spectrum\n"
        "plotted in dB against log frequency from 20 Hz to half the rate. For bandstack each band that\n"
        "is not at 0 dB is marked at its centre or corner, with extra points closely around it, so that\n"
        "even the narrowest notch shows its depth. Pins not set keep their defaults. A module whose output\n"
        "stays at 0 V (tapedeck: its first input is Gate) is refused with exit status 2.\n"
        "\n"
        "Example:\n"
        "  modhost response bandstack \"Mid Cut=6\" \"Mid BW=1\" \"Mid Gain=12\" -o eq.svg");
    response->add_option("library", options->library, "tapedeck, bandstack or the path of a module library")
        ->required();
    response->add_option("settings", options->settings,
                         "PIN=VALUE: volts for signal pins, choice text for choice pins");
    response->add_option("-o,--output", options->output,
                         "FILE.svg for a plot, FILE.csv for a table (default: CSV on "
                         "standard output)");
    // capture_default_str() puts the field's present value, 44100, into the help text.
    response->add_option("--rate", options->rate, "Sample rate in Hz")->capture_default_str();
    addModulePathOption(*response, options->modulePath);
    response->callback([options, &app] {
        app.status = runResponse(options->library, options->settings, options->output, options->rate,
                                 ModuleSearchPath::standard(options->modulePath));
    });
}

}  // namespace modhost
