#include "modhost/patch/PatchBinding.h"

#include "host/PinDescription.h"
#include "modhost/lib/NumberText.h"
#include "modhost/lib/SplitList.h"
#include "modhost/modules/PlayerLimits.h"
#include "modhost/patch/DependencyOrder.h"
#include "modhost/patch/PatchError.h"
#include "modhost/patch/QuotedText.h"
#include "modhost/patch/WaveInputCheck.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace modhost {

namespace {

std::string joinList(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

std::vector<std::string> pinNames(const Instance& instance, int32_t direction)
{
    std::vector<std::string> names;
    for (const PinInfo& pin : instance.pins())
        if (pin.direction == direction)
            names.push_back("\"" + pin.name + "\"");
    return names;
}

// Binds one setting to its pin; the pin's datatype says how its value is read.
class SettingBinder {
public:
    SettingBinder(const PatchModule& module, double sampleRate, const std::string& file, const std::string& folder,
                  const OutputLookup& findOutput)
        : module(module), sampleRate(sampleRate), file(file), folder(folder), findOutput(findOutput)
    {
    }

    PinFeed bind(const PinInfo& pin, const PinSetting& setting) const
    {
        key = module.name + "." + setting.pin;
        line = setting.line;
        PinFeed feed;
        feed.pin = pin.index;
        feed.line = setting.line;
        switch (pin.datatype) {
        case host::datatypeSignal:
            bindSignal(setting, feed);
            break;
        case host::datatypeEnum:
            bindChoice(pin, setting, feed);
            break;
        case host::datatypeText:
            bindText(pin, setting, feed);
            break;
        default:
            fail("this host cannot set pins of datatype " + std::to_string(pin.datatype));
        }
        return feed;
    }

private:
    [[noreturn]] void fail(const std::string& message) const { throw patchError(file, line, key, message); }

    int64_t sampleOf(double seconds) const { return std::llround(seconds * sampleRate); }

    void bindSignal(const PinSetting& setting, PinFeed& feed) const
    {
        switch (setting.kind) {
        case PinSetting::Kind::number:
            feed.kind = PinFeed::Kind::constant;
            feed.constant = static_cast<float>(setting.volts / host::voltsPerSignalUnit);
            feed.status = host::pinStatusChanged;
            return;
        case PinSetting::Kind::text: {
            const size_t dot = setting.text.find('.');
            if (dot == std::string::npos || dot == 0 || dot + 1 == setting.text.size())
                fail(
                    "a signal pin takes volts, an automation list or another module's output as "
                    "\"module.pin\", not " +
                    quoted(setting.text));
            const OutputChannel source =
                findOutput(PinReference{setting.text.substr(0, dot), setting.text.substr(dot + 1), setting.line}, key);
            feed.kind = PinFeed::Kind::connection;
            feed.sourceModule = source.module;
            feed.sourcePin = source.pin;
            feed.status = host::pinStatusRunning;
            return;
        }
        case PinSetting::Kind::automation: {
            std::vector<Automation::Point> points;
            for (const AutomationPoint& p : setting.points) {
                if (p.isText)
                    fail("a signal pin's automation values are volts, not " + quoted(p.text));
                points.push_back({sampleOf(p.seconds), p.volts / host::voltsPerSignalUnit});
            }
            // A pulse must hold for a sample at least, or its edge never reaches the module.
            for (size_t i = 2; setting.pulseSeconds > 0.0 && i < points.size(); i += 2)
                if (points[i].sample == points[i - 1].sample)
                    fail("width_ms = " + numberText(setting.pulseSeconds * 1000.0) + " is shorter than a sample at " +
                         numberText(sampleRate) + " Hz");
            feed.kind = PinFeed::Kind::signalAutomation;
            feed.automation = Automation(std::move(points), setting.ramp.value_or(module.ramp));
            feed.status = host::pinStatusRunning;
            return;
        }
        }
    }

    int16_t choiceIndex(const PinInfo& pin, const std::string& text) const
    {
        const std::vector<std::string> choices = splitList(pin.extraText);
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i] == text)
                return static_cast<int16_t>(i);
        fail("no choice " + quoted(text) + "; the choices are " + joinList(choices));
    }

    void bindChoice(const PinInfo& pin, const PinSetting& setting, PinFeed& feed) const
    {
        switch (setting.kind) {
        case PinSetting::Kind::number:
            fail("a choice pin takes one of " + joinList(splitList(pin.extraText)) + ", in quotes");
        case PinSetting::Kind::text:
            feed.kind = PinFeed::Kind::choice;
            feed.choice = choiceIndex(pin, setting.text);
            feed.status = host::pinStatusChanged;
            return;
        case PinSetting::Kind::automation: {
            if (setting.pulseSeconds > 0.0)
                fail("pulses are volts for a signal pin; a choice pin takes a list of [seconds, \"choice\"]");
            if (setting.ramp == Ramp::linear)
                fail("a choice jumps from point to point; its list takes no linear ramp");
            std::vector<Automation::Point> points;
            for (const AutomationPoint& p : setting.points) {
                if (!p.isText)
                    fail("a choice pin's automation values are choices in quotes (" +
                         joinList(splitList(pin.extraText)) + ")");
                points.push_back({sampleOf(p.seconds), static_cast<double>(choiceIndex(pin, p.text))});
            }
            // A choice jumps; it never slides.
            feed.kind = PinFeed::Kind::choiceAutomation;
            feed.automation = Automation(std::move(points), Ramp::step);
            feed.choice = static_cast<int16_t>(feed.automation.valueAt(0));
            feed.status = host::pinStatusChanged;
            return;
        }
        }
    }

    void bindText(const PinInfo& pin, const PinSetting& setting, PinFeed& feed) const
    {
        if (setting.kind != PinSetting::Kind::text)
            fail(pin.flags & host::pinFlagFileName ? "expected a file name in quotes" : "expected a text in quotes");
        feed.kind = PinFeed::Kind::text;
        feed.status = host::pinStatusChanged;
        if (!(pin.flags & host::pinFlagFileName)) {
            feed.text = setting.text;
            return;
        }
        if (setting.text.empty())
            fail("the file name is empty");
        const std::string path = platform::patchFilePath(folder, setting.text);
        if (path.empty())
            fail("cannot turn " + quoted(setting.text) + " into a file name for the module");
        const platform::FileFault fault = platform::regularFileFault(path);
        if (fault.kind == platform::FileFault::Kind::missing)
            fail("no file " + quoted(setting.text) + " (looked for " + path + ")");
        if (fault)
            fail(quoted(setting.text) + " " + fault.words);
        feed.text = platform::nativeAbsolutePath(path);
        if (feed.text.empty())
            fail("cannot turn " + quoted(path) + " into a file name for the module");
        if (feed.text.size() > playerFileNameLength)
            fail("the file name has " + std::to_string(feed.text.size()) + " characters; the module takes at most " +
                 std::to_string(playerFileNameLength) + ": " + feed.text);
        if (pin.extraText == "wav") {
            const std::string refusal = waveFileFault(feed.text, feed.fileRate);
            if (!refusal.empty())
                fail(quoted(setting.text) + " " + refusal +
                     "; the player takes 16- or 24-bit integer PCM, mono or stereo");
        }
    }

    const PatchModule&  module;
    double              sampleRate;
    const std::string&  file;
    const std::string&  folder;
    const OutputLookup& findOutput;
    mutable std::string key;
    mutable int         line = 0;
};

// A pin the patch leaves alone takes its default, announced like a constant.
PinFeed defaultFeed(const PinInfo& pin)
{
    PinFeed feed;
    feed.pin = pin.index;
    feed.status = host::pinStatusChanged;
    switch (pin.datatype) {
    case host::datatypeSignal:
        feed.kind = PinFeed::Kind::constant;
        feed.constant = static_cast<float>(std::atof(pin.defaultText.c_str()) / host::voltsPerSignalUnit);
        break;
    case host::datatypeEnum:
        feed.kind = PinFeed::Kind::choice;
        feed.choice = static_cast<int16_t>(std::atoi(pin.defaultText.c_str()));
        break;
    default:
        feed.kind = PinFeed::Kind::unset;
        break;
    }
    return feed;
}

// Loads a library by short name along `modules`, or by path: one of the patch's (UTF-8) taken from
// `patchFolder`, or with an empty `patchFolder` one of the command line's, as given. Only a
// regular file is loaded. Throws a patch error naming `file`, `line` and `key`.
std::unique_ptr<ModuleLibrary> loadModuleLibrary(const std::string& name, const ModuleSearchPath& modules,
                                                 const std::string& file, int line, const std::string& key,
                                                 const std::string& patchFolder)
{
    std::string path;
    try {
        path = modules.resolve(name);
    } catch (const Error& e) {
        throw patchError(file, line, key, e.what());
    }
    // A path, which the search answers as it stands, is taken from the patch's folder like every
    // other name in the patch.
    if (path == name && !patchFolder.empty()) {
        path = platform::patchFilePath(patchFolder, name);
        if (path.empty())
            throw patchError(file, line, key, "cannot turn " + quoted(name) + " into a file name");
    }
    const platform::FileFault fault = platform::regularFileFault(path);
    if (fault.kind == platform::FileFault::Kind::missing)
        throw patchError(file, line, key, "no module library " + path);
    if (fault)
        throw patchError(file, line, key, "the module library " + path + " " + fault.words);
    auto library = std::make_unique<ModuleLibrary>();
    try {
        library->load(path);
    } catch (const Error& e) {
        throw patchError(file, line, key, e.what(), e.kind());
    }
    return library;
}

// The feeds for one module's inputs from its settings. `file` and `folder` are the patch's, for
// messages and relative names.
std::vector<PinFeed> bindInputs(const Instance& instance, const PatchModule& module, double sampleRate,
                                const std::string& file, const std::string& folder, const OutputLookup& findOutput)
{
    std::map<int32_t, const PinSetting*> settings;
    for (const PinSetting& setting : module.pins) {
        const int32_t pin = instance.findPin(setting.pin, host::pinInput);
        if (pin < 0) {
            const bool isOutput = instance.findPin(setting.pin, host::pinOutput) >= 0;
            throw patchError(file, setting.line, module.name + "." + setting.pin,
                             isOutput ? quoted(setting.pin) + " is an output; only inputs are set in a patch"
                                      : "no input pin " + quoted(setting.pin) + "; the inputs are " +
                                            joinList(pinNames(instance, host::pinInput)));
        }
        settings[pin] = &setting;
    }

    const SettingBinder  binder(module, sampleRate, file, folder, findOutput);
    std::vector<PinFeed> feeds;
    for (const PinInfo& pin : instance.pins()) {
        if (pin.direction != host::pinInput)
            continue;
        const auto setting = settings.find(pin.index);
        feeds.push_back(setting == settings.end() ? defaultFeed(pin) : binder.bind(pin, *setting->second));
    }
    return feeds;
}

}  // namespace

BoundPatch bindPatch(const Patch& patch, const ModuleSearchPath& modules, const PatchTerms& terms)
{
    BoundPatch bound;
    bound.sampleRate = patch.sampleRate;
    bound.blockSize = patch.blockSize;
    bound.untilSilent = patch.untilSilent;
    const double seconds = patch.seconds > 0.0 ? patch.seconds : untilSilentLimitSeconds;
    bound.frames = std::max<int64_t>(1, std::llround(seconds * patch.sampleRate));
    bound.format = patch.format;
    bound.gainDb = patch.gainDb;
    bound.normalizeDb = patch.normalizeDb;
    if (!patch.outputFile.empty()) {
        bound.outputPath = platform::patchFilePath(patch.folder, patch.outputFile);
        if (bound.outputPath.empty())
            throw patchError(patch.path, patch.outputLine, "output.file",
                             "cannot turn " + quoted(patch.outputFile) + " into a file name");
    }

    // 1. Load every library and make its instance, which describes the pins.
    std::map<std::string, int> byName;
    for (const PatchModule& patchModule : patch.modules) {
        const bool        commandLine = !terms.libraryKey.empty();
        const std::string key = commandLine ? terms.libraryKey : patchModule.name + ".library";
        BoundModule       module;
        module.name = patchModule.name;
        module.library = loadModuleLibrary(patchModule.library, modules, patch.path, patchModule.libraryLine, key,
                                           commandLine ? "" : patch.folder);
        InstanceOptions options;
        options.sampleRate = static_cast<float>(patch.sampleRate);
        options.blockSize = patch.blockSize;
        try {
            module.instance = Instance::create(*module.library, options);
        } catch (const Error& e) {
            throw patchError(patch.path, patchModule.libraryLine, key, e.what(), e.kind());
        }
        byName[patchModule.name] = static_cast<int>(bound.modules.size());
        bound.modules.push_back(std::move(module));
    }

    const auto patchOutput = [&](const PinReference& reference, const std::string& key) {
        const auto found = byName.find(reference.module);
        if (found == byName.end())
            throw patchError(patch.path, reference.line, key,
                             "no module " + quoted(reference.module) + " in the patch");
        const Instance& source = *bound.modules[static_cast<size_t>(found->second)].instance;
        const int32_t   pin = source.findPin(reference.pin, host::pinOutput);
        if (pin < 0 || source.pins()[static_cast<size_t>(pin)].datatype != host::datatypeSignal)
            throw patchError(patch.path, reference.line, key,
                             "module " + quoted(reference.module) + " has no output " + quoted(reference.pin) +
                                 "; its outputs are " + joinList(pinNames(source, host::pinOutput)));
        return OutputChannel{found->second, pin};
    };
    const OutputLookup findOutput = terms.findOutput ? terms.findOutput : OutputLookup(patchOutput);

    // 2. Bind every module's inputs, and from the connections the order they run in.
    std::vector<std::vector<int>> sources(patch.modules.size());
    for (size_t i = 0; i < patch.modules.size(); ++i) {
        BoundModule& module = bound.modules[i];
        module.feeds =
            bindInputs(*module.instance, patch.modules[i], patch.sampleRate, patch.path, patch.folder, findOutput);
        for (const PinFeed& feed : module.feeds)
            if (feed.kind == PinFeed::Kind::connection)
                sources[i].push_back(feed.sourceModule);
    }
    std::vector<int> cycle;
    bound.order = dependencyOrder(sources, cycle);
    if (bound.order.empty()) {
        // Named at the connection that closes the cycle: the first module's input from the last.
        std::string path;
        for (int m : cycle)
            path += (path.empty() ? "" : " -> ") + bound.modules[static_cast<size_t>(m)].name;
        const BoundModule& closing = bound.modules[static_cast<size_t>(cycle[1])];
        int                line = 0;
        std::string        key = closing.name;
        for (const PinFeed& feed : closing.feeds)
            if (feed.kind == PinFeed::Kind::connection && feed.sourceModule == cycle[0]) {
                line = feed.line;
                key += "." + closing.instance->pins()[static_cast<size_t>(feed.pin)].name;
            }
        throw patchError(patch.path, line, key, "the connections form a cycle: " + path);
    }

    // 3. The written channels.
    for (const PinReference& channel : patch.channels)
        bound.channels.push_back(findOutput(channel, "output.channels"));
    return bound;
}

}  // namespace modhost
