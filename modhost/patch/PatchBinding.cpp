/*
 * Turns a patch as written into one that can be rendered: it loads the module libraries, makes the
 * instances, converts the settings of input pins into feeds, and works out the running order and
 * the written channels. The instances come first because they describe the pins, and all of them
 * exist before any feed is bound, since a connection may name a module further down the patch.
 * SettingBinder checks a value against the pin's datatype and unit. Faults are thrown as patch
 * errors with file, line and key; values outside a pin's range only add a warning.
 */
#include "modhost/patch/PatchBinding.h"

#include "host/PinDescription.h"
#include "modhost/lib/NumberText.h"
#include "modhost/lib/SplitList.h"
#include "modhost/lib/ModuleDescription.h"
#include "modhost/modules/PinLimits.h"
#include "modhost/modules/PinUnits.h"
#include "modhost/modules/PlayerLimits.h"
#include "modhost/patch/DependencyOrder.h"
#include "modhost/patch/PatchError.h"
#include "modhost/patch/PatchLimits.h"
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

// What a module and the patch around it give the binding of its settings.
struct BindingContext {
    const PatchModule&        module;
    std::string               moduleId;  // the module's own id; empty when it gives none
    double                    sampleRate;
    double                    renderSeconds;  // how far a repeating list is laid out
    const std::string&        file;
    const std::string&        folder;
    const OutputLookup&       findOutput;
    std::vector<std::string>& warnings;
};

// A sum's terms as the outputs they name, each gain in dB as a factor.
std::vector<MixTerm> mixTerms(const SignalSum& sum, const OutputLookup& findOutput, const std::string& key)
{
    std::vector<MixTerm> terms;
    // 0 dB gives a factor of 1, -20 dB gives 10 to the power of -1 = 0.1; terms stay in the order
    // written.
    for (const SumTerm& term : sum)
        terms.push_back(MixTerm{findOutput(term.source, key), std::pow(10.0, term.gainDb / 20.0)});
    return terms;
}

// Binds one setting to its pin; the pin's datatype says how its value is read.
class SettingBinder {
public:
    // Keeps references, moduleId included, so the context must live as long as the binder.
    explicit SettingBinder(const BindingContext& context)
        : module(context.module), moduleId(context.moduleId), sampleRate(context.sampleRate),
          renderSeconds(context.renderSeconds), file(context.file), folder(context.folder),
          findOutput(context.findOutput), warnings(context.warnings)
    {
    }

    PinFeed bind(const PinInfo& pin, const PinSetting& setting) const
    {
        // fail() and warn() take their place in the patch from key and line, so both are set
        // before anything can go wrong. Being members, they hold for one setting at a time, which
        // rules out calling bind() on one binder from two threads.
        key = module.name + "." + setting.pin;
        line = setting.line;
        PinFeed feed;
        feed.pin = pin.index;
        feed.line = setting.line;
        switch (pin.datatype) {
        case host::datatypeSignal:
            bindSignal(pin, setting, feed);
            break;
        case host::datatypeEnum:
            bindChoice(pin, setting, feed);
            break;
        case host::datatypeText:
            bindText(pin, setting, feed);
            break;
        default:
            // A datatype outside the three above has no feed to convert to, so setting such a pin
            // stops the binding; left alone, it gets an unset feed from defaultFeed().
            fail("this host cannot set pins of datatype " + std::to_string(pin.datatype));
        }
        return feed;
    }

private:
    // The noreturn lets choiceIndex() end in fail() without a return, and switch cases below end
    // in it without a break.
    [[noreturn]] void fail(const std::string& message) const { throw patchError(file, line, key, message); }

    // Rounds to the nearest sample: 0.001 s at 44100 Hz is 44.1, so sample 44. Times closer than a
    // sample can therefore fall together.
    int64_t sampleOf(double seconds) const { return std::llround(seconds * sampleRate); }

    void warn(const std::string& message) const
    {
        warnings.push_back(patchPlace(file, line, key) + ": " + message);
    }

    // A pin value as the module will take it, told once per setting where it will not.
    void checkRange(const PinInfo& pin, float value, const std::string& written, bool& told) const
    {
        // The flag is shared with unitValue() and across a whole list: once one warning is out for
        // the setting, later points are not checked here at all.
        if (told)
            return;
        const std::string what = outOfRange(moduleId, pin.name, value, sampleRate);
        if (what.empty())
            return;
        warn(written + " lies outside the range the pin acts on: " + what);
        told = true;
    }

    // The pin value of a value with its unit, such as "100 Hz", where the pin takes that unit.
    float unitValue(const PinInfo& pin, const UnitValue& value, const std::string& written, bool& told) const
    {
        const PinUnit unit = pinUnit(moduleId, pin.name);
        if (unit == PinUnit::volts)
            fail(quoted(written) + " has a unit; this pin takes volts only");
        if (unit != value.unit)
            fail(quoted(written) + " is in the wrong unit: this pin takes volts or a value in " + unitWords(unit));
        // An empty answer means the value fits its unit. Setting told here also silences the range
        // check that follows for the same setting, so one value does not give two warnings.
        const std::string held = heldValue(unit, value.value);
        if (!held.empty() && !told) {
            warn(quoted(written) + " lies outside the range of its unit; it is held at " + held);
            told = true;
        }
        return unitToPin(unit, value.value);
    }

    // A list's points, laid out pass after pass when it repeats, up to the render's end.
    std::vector<Automation::Point> repeated(const PinSetting& setting, const std::vector<double>& values) const
    {
        // values[i] belongs to setting.points[i] and is already in the pin's own unit, so callers
        // must fill one value per point. The first pass is written here without an offset.
        std::vector<Automation::Point> points;
        for (size_t i = 0; i < setting.points.size(); ++i)
            points.push_back({sampleOf(setting.points[i].seconds), values[i]});
        if (setting.repeatEvery <= 0.0)
            return points;
        // A pulse list's leading 0 V belongs to its start only: every pass after it is its pulses.
        const size_t first = setting.pulseSeconds > 0.0 ? 1 : 0;
        // Pass 0 is already laid out. Points at 0 and 1 s with repeat_every 2 and a count of 3 add
        // passes at offsets 2 and 4; a count of 0 goes on until an offset lies past the render's
        // end.
        for (int64_t pass = 1; setting.repeatCount == 0 || pass < setting.repeatCount; ++pass) {
            // Multiplied afresh for each pass rather than added up, so rounding errors do not pile
            // up over many passes.
            const double offset = static_cast<double>(pass) * setting.repeatEvery;
            if (offset > renderSeconds)
                break;
            // Checked before a pass is added, so that a tiny interval over a long render cannot
            // repeat the list past the limit.
            if (points.size() + setting.points.size() > maxRepeatedPoints)
                fail("repeat_every = " + numberText(setting.repeatEvery) + " lays out more than " +
                     std::to_string(maxRepeatedPoints) + " points over the render; repeat less often or give "
                     "repeat_count");
            for (size_t i = first; i < setting.points.size(); ++i)
                points.push_back({sampleOf(setting.points[i].seconds + offset), values[i]});
        }
        return points;
    }

    void bindSignal(const PinInfo& pin, const PinSetting& setting, PinFeed& feed) const
    {
        bool told = false;
        switch (setting.kind) {
        case PinSetting::Kind::number:
            feed.kind = PinFeed::Kind::constant;
            // The patch gives volts, the pin takes units of 10 V: 5 V becomes 0.5.
            feed.constant = static_cast<float>(setting.volts / host::voltsPerSignalUnit);
            // Constants are announced as changed, while sums, connections and automation count as
            // running, for their values can differ from sample to sample.
            feed.status = host::pinStatusChanged;
            checkRange(pin, feed.constant, numberText(setting.volts) + " V", told);
            return;
        case PinSetting::Kind::sum:
            feed.kind = PinFeed::Kind::sum;
            feed.sum = mixTerms(setting.sum, findOutput, key);
            feed.status = host::pinStatusRunning;
            return;
        case PinSetting::Kind::text: {
            // Tried before the "module.pin" form, because a value with its unit may hold a dot as
            // well, as in "1.5 Hz", and would be split there.
            if (const std::optional<UnitValue> value = readUnitValue(setting.text)) {
                feed.kind = PinFeed::Kind::constant;
                feed.constant = unitValue(pin, *value, setting.text, told);
                feed.status = host::pinStatusChanged;
                checkRange(pin, feed.constant, quoted(setting.text), told);
                return;
            }
            const size_t dot = setting.text.find('.');
            const PinUnit unit = pinUnit(moduleId, pin.name);
            // Both sides of the first dot must hold something: "osc", ".Out" and "osc." are
            // refused. "osc.Out.L" would be module "osc" and pin "Out.L", since later dots stay in
            // the pin's name.
            if (dot == std::string::npos || dot == 0 || dot + 1 == setting.text.size())
                fail(
                    "a signal pin takes volts, an automation list or another module's output as "
                    "\"module.pin\"" +
                    (unit == PinUnit::volts ? std::string() : std::string(", and this one ") + unitWords(unit) +
                                                                  " as in " + unitFormula(unit)) +
                    ", not " + quoted(setting.text));
            const OutputChannel source =
                findOutput(PinReference{setting.text.substr(0, dot), setting.text.substr(dot + 1), setting.line}, key);
            feed.kind = PinFeed::Kind::connection;
            feed.sourceModule = source.module;
            feed.sourcePin = source.pin;
            feed.status = host::pinStatusRunning;
            return;
        }
        case PinSetting::Kind::automation: {
            // One entry per point in the same order, which repeated() relies on; volts and values
            // with a unit may be mixed in one list.
            std::vector<double> values;
            for (const AutomationPoint& p : setting.points) {
                if (!p.isText) {
                    values.push_back(p.volts / host::voltsPerSignalUnit);
                    checkRange(pin, static_cast<float>(values.back()), numberText(p.volts) + " V", told);
                    continue;
                }
                const std::optional<UnitValue> value = readUnitValue(p.text);
                if (!value)
                    fail("a signal pin's automation values are volts" +
                         std::string(pinUnit(moduleId, pin.name) == PinUnit::volts
                                         ? ""
                                         : std::string(" or ") + unitWords(pinUnit(moduleId, pin.name))) +
                         ", not " + quoted(p.text));
                values.push_back(unitValue(pin, *value, p.text, told));
                checkRange(pin, static_cast<float>(values.back()), quoted(p.text), told);
            }
            std::vector<Automation::Point> points = repeated(setting, values);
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
        // The choice's position in the list is its value: of Off, On, Slow the text "Slow" gives
        // 2. The text must match exactly, case included, and the first of two equal names wins.
        const std::vector<std::string> choices = splitList(pin.extraText);
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i] == text)
                return static_cast<int16_t>(i);
        fail("no choice " + quoted(text) + "; the choices are " + joinList(choices));
    }

    void bindChoice(const PinInfo& pin, const PinSetting& setting, PinFeed& feed) const
    {
        switch (setting.kind) {
        case PinSetting::Kind::sum:
            fail("a choice pin takes one of " + joinList(splitList(pin.extraText)) + ", not a sum of outputs");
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
            // Just a linear ramp written on the list itself is refused. One that comes from the
            // module, its linear default included, is passed over, and the list steps all the
            // same.
            if (setting.ramp == Ramp::linear)
                fail("a choice jumps from point to point; its list takes no linear ramp");
            std::vector<double> values;
            for (const AutomationPoint& p : setting.points) {
                if (!p.isText)
                    fail("a choice pin's automation values are choices in quotes (" +
                         joinList(splitList(pin.extraText)) + ")");
                values.push_back(static_cast<double>(choiceIndex(pin, p.text)));
            }
            std::vector<Automation::Point> points = repeated(setting, values);
            // A choice jumps; it never slides.
            feed.kind = PinFeed::Kind::choiceAutomation;
            feed.automation = Automation(std::move(points), Ramp::step);
            // The choice at the start of the render: valueAt(0) gives the first point's value even
            // if that point lies later, so the pin has a definite choice from sample 0.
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
        // The name is taken from the patch's folder and must be an existing regular file before it
        // is turned into the absolute form the module gets. Messages quote the name as written, so
        // that it can be found in the patch.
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
        // The limit is held against the final absolute path, so a short name in the patch can
        // still be refused when its folder lies deep.
        if (feed.text.size() > playerFileNameLength)
            fail("the file name has " + std::to_string(feed.text.size()) + " characters; the module takes at most " +
                 std::to_string(playerFileNameLength) + ": " + feed.text);
        // For pins whose extra text is "wav" the file is looked into now, so that a format the
        // player does not take is reported at its line in the patch and not first met in the
        // render.
        if (pin.extraText == "wav") {
            const std::string refusal = waveFileFault(feed.text, feed.fileRate);
            if (!refusal.empty())
                fail(quoted(setting.text) + " " + refusal +
                     "; the player takes 16- or 24-bit integer PCM, mono or stereo");
        }
    }

    const PatchModule&        module;
    const std::string&        moduleId;
    double                    sampleRate;
    double                    renderSeconds;
    const std::string&        file;
    const std::string&        folder;
    const OutputLookup&       findOutput;
    std::vector<std::string>& warnings;
    mutable std::string       key;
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
        // The default is a text in volts: "5" gives 0.5. Both atof() here and atoi() below answer
        // 0 for text that is no number, so such a pin starts at 0 V or at its first choice.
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

// The feeds for one module's inputs from its settings.
std::vector<PinFeed> bindInputs(const Instance& instance, const BindingContext& context)
{
    const PatchModule&                   module = context.module;
    const std::string&                   file = context.file;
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
        // Keyed by pin index; should two settings name the same pin, the later one replaces the
        // earlier. The pointers lead into the patch, which outlives the map.
        settings[pin] = &setting;
    }

    const SettingBinder  binder(context);
    std::vector<PinFeed> feeds;
    // Walks the instance's pins, not the patch's settings, so each input pin gets exactly one
    // feed, in pin order, whether the patch mentions it or not.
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
    // The length in seconds, or the limit when the patch gives none. It also bounds how far
    // repeating lists are laid out.
    const double seconds = patch.seconds > 0.0 ? patch.seconds : untilSilentLimitSeconds;
    // 2.5 s at 44100 Hz are 110250 frames; a length that rounds to 0 still renders one.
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
        // With terms.libraryKey set, the library was named outside the patch: errors carry that
        // key, and a path is not taken from the patch's folder.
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
        // The size before push_back() is the index the module is about to get; feeds and the
        // running order refer to modules by this index.
        byName[patchModule.name] = static_cast<int>(bound.modules.size());
        bound.modules.push_back(std::move(module));
    }

    // Resolves "module.pin" to a module index and a pin index, for connections, sums and written
    // channels. Only signal outputs count; an output of another datatype gets the same message as
    // a missing one.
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
    // A lookup given in the terms replaces the patch's own, for connections, sums and written
    // channels alike.
    const OutputLookup findOutput = terms.findOutput ? terms.findOutput : OutputLookup(patchOutput);

    // 2. Bind every module's inputs, and from the connections the order they run in.
    std::vector<std::vector<int>> sources(patch.modules.size());
    for (size_t i = 0; i < patch.modules.size(); ++i) {
        // Modules were added in patch order, so index i means the same module in both lists, and
        // the list no longer grows, so the reference stays valid.
        BoundModule&         module = bound.modules[i];
        std::string          moduleId;
        try {
            moduleId = describeModule(*module.library).id;
        } catch (const Error&) {
            // a module that does not name itself is none the host knows
        }
        const BindingContext context{patch.modules[i], moduleId,     patch.sampleRate, seconds,
                                     patch.path,       patch.folder, findOutput,       bound.warnings};
        module.feeds = bindInputs(*module.instance, context);
        // Connections and sums both make this module wait for their sources; other feeds have an
        // empty sum. The same source listed twice does no harm, for the sort passes over a module
        // it has already placed.
        for (const PinFeed& feed : module.feeds) {
            if (feed.kind == PinFeed::Kind::connection)
                sources[i].push_back(feed.sourceModule);
            for (const MixTerm& term : feed.sum)
                sources[i].push_back(term.source.module);
        }
    }
    std::vector<int> cycle;
    bound.order = dependencyOrder(sources, cycle);
    if (bound.order.empty()) {
        // Named at the connection that closes the cycle: the first module's input from the last.
        std::string path;
        for (int m : cycle)
            path += (path.empty() ? "" : " -> ") + bound.modules[static_cast<size_t>(m)].name;
        // The cycle is in signal order, so its second entry reads from its first. For a -> b -> a
        // that is b; a module fed by itself is both.
        const BoundModule& closing = bound.modules[static_cast<size_t>(cycle[1])];
        int                line = 0;
        std::string        key = closing.name;
        const auto fromFirst = [&](const PinFeed& feed) {
            if (feed.kind == PinFeed::Kind::connection)
                return feed.sourceModule == cycle[0];
            for (const MixTerm& term : feed.sum)
                if (term.source.module == cycle[0])
                    return true;
            return false;
        };
        for (const PinFeed& feed : closing.feeds)
            if (fromFirst(feed)) {
                line = feed.line;
                key += "." + closing.instance->pins()[static_cast<size_t>(feed.pin)].name;
            }
        throw patchError(patch.path, line, key, "the connections form a cycle: " + path);
    }

    // 3. The written channels.
    for (const SignalSum& sum : patch.channels) {
        WrittenChannel channel;
        channel.terms = mixTerms(sum, findOutput, "output.channels");
        // The label names the outputs and leaves out their gains: two terms give "osc.Out +
        // noise.Out".
        for (const SumTerm& term : sum)
            channel.label += (channel.label.empty() ? "" : " + ") + term.source.module + "." + term.source.pin;
        bound.channels.push_back(std::move(channel));
    }
    return bound;
}

}  // namespace modhost
