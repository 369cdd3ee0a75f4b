/*
 * Turns a patch's TOML text into a Patch, checking values as they are read and throwing a patch
 * error at the first fault. The text is parsed, overrides are applied to the parsed tree, and a
 * Reader then walks the root table, so overridden values meet the same checks as written ones.
 * Reader's methods take a node and the key to blame, and either return a value or fill the
 * PinSetting or Patch handed to them. Limits that depend on several keys wait until the whole
 * table has been walked. References to outputs are checked for their form only, not for whether
 * the module or pin exists.
 */
#include "modhost/patch/PatchFile.h"

#include "modhost/lib/NumberText.h"
#include "modhost/output/FilePaths.h"
#include "modhost/output/WaveWriter.h"
#include "modhost/patch/PatchError.h"
#include "modhost/patch/PatchLimits.h"
#include "modhost/patch/PatchOverrides.h"
#include "modhost/patch/QuotedText.h"
#include "platform/FileSystem.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace modhost {

namespace {

// A node set by an override is known by its source path, and gets overrideLine because its
// position in the override's text means nothing in the patch file. The path pointer can be null,
// so it is tested before it is read.
int lineOf(const toml::node& node)
{
    const auto& source = node.source();
    if (source.path && *source.path == overrideSource)
        return overrideLine;
    return static_cast<int>(source.begin.line);
}

class Reader {
public:
    explicit Reader(const std::string& path) : path(path) {}

    // Being noreturn, this lets methods that return a value end in a call to fail() with no return
    // after it.
    [[noreturn]] void fail(int line, const std::string& key, const std::string& message) const
    {
        throw patchError(path, line, key, message);
    }

    // Integers are accepted too, so 5 and 5.0 read alike. TOML also allows inf and nan, and both
    // pass through here: a caller that needs a range must check it. Many of those checks have the
    // form !(x > a && x <= b), because every such comparison with nan is false and the negation
    // then rejects it.
    double number(const toml::node& node, const std::string& key) const
    {
        if (const auto* i = node.as_integer())
            return static_cast<double>(i->get());
        if (const auto* f = node.as_floating_point())
            return f->get();
        fail(lineOf(node), key, "expected a number");
    }

    std::string text(const toml::node& node, const std::string& key) const
    {
        if (const auto* s = node.as_string())
            return s->get();
        fail(lineOf(node), key, "expected a text in quotes");
    }

    // Reads one [seconds, value] pair. The value may be a number or a text; a text is kept with
    // isText set, and whether it suits the pin is not judged here.
    AutomationPoint point(const toml::node& node, const std::string& key) const
    {
        const toml::array* pair = node.as_array();
        if (!pair || pair->size() != 2)
            fail(lineOf(node), key, "an automation point is [seconds, value]");
        AutomationPoint p;
        p.seconds = number(*pair->get(0), key);
        // The isfinite test is needed for nan, which is neither below 0 nor above the maximum and
        // would slip past both comparisons.
        if (!std::isfinite(p.seconds) || p.seconds < 0.0)
            fail(lineOf(node), key, "an automation time must be 0 seconds or later");
        if (p.seconds > maxAutomationSeconds)
            fail(lineOf(node), key,
                 "an automation time must lie within the longest render, " + numberText(maxAutomationSeconds) +
                     " seconds, not " + numberText(p.seconds));
        const toml::node& value = *pair->get(1);
        if (value.is_string()) {
            p.isText = true;
            p.text = text(value, key);
        } else {
            p.volts = number(value, key);
        }
        return p;
    }

    Ramp ramp(const toml::node& node, const std::string& key) const
    {
        const std::string r = text(node, key);
        if (r == "step")
            return Ramp::step;
        if (r == "linear")
            return Ramp::linear;
        fail(lineOf(node), key, "ramp is \"step\" or \"linear\", not " + quoted(r));
    }

    // Appends to setting.points in list order. The caller sets setting.line first, since an empty
    // list has no element to blame.
    void points(const toml::array& list, const std::string& key, PinSetting& setting) const
    {
        // repeat() reads the last point without checking that there is one, so an empty list must
        // stop here.
        if (list.empty())
            fail(setting.line, key, "an automation list needs at least one [seconds, value] point");
        for (const toml::node& element : list) {
            AutomationPoint p = point(element, key);
            // Only a step back in time fails; two points at the same time are both kept, in the
            // order written.
            if (!setting.points.empty() && p.seconds < setting.points.back().seconds)
                fail(lineOf(element), key, "automation points must be in time order");
            setting.points.push_back(p);
        }
    }

    // { pulses = [1.0, 2.5], width_ms = 10, volts = 10 }: a gate or trigger at each time, as a
    // stepped list that starts and ends at 0 V.
    void pulses(const toml::table& table, const std::string& key, PinSetting& setting) const
    {
        // The pointer is not null: automationTable() comes here only when the table has the key
        // pulses.
        const toml::array* times = table.get("pulses")->as_array();
        if (!times || times->empty())
            fail(setting.line, key, "pulses is a list of times in seconds, such as [1.0, 2.5]");
        double volts = 10.0, widthMs = 10.0;
        if (const toml::node* v = table.get("volts"))
            volts = number(*v, key);
        if (const toml::node* w = table.get("width_ms")) {
            widthMs = number(*w, key);
            // The upper bound is 86400 seconds in milliseconds.
            if (!(widthMs > 0.0 && widthMs <= 86400000.0))
                fail(lineOf(*w), key, "width_ms must be more than 0");
        }
        setting.kind = PinSetting::Kind::automation;
        setting.ramp = Ramp::step;
        setting.pulseSeconds = widthMs / 1000.0;
        // Gives the pin 0 V from the start, before the first pulse. With pulses = [1.0, 2.5] and
        // width_ms = 10 the list becomes (0, 0 V), (1.0, 10 V), (1.01, 0 V), (2.5, 10 V), (2.51, 0
        // V).
        setting.points.push_back(AutomationPoint{0.0, false, 0.0, ""});
        // A negative value means no pulse yet; real times are 0 or later, so it cannot be mistaken
        // for one.
        double previous = -1.0;
        for (const toml::node& element : *times) {
            const double at = number(element, key);
            if (!std::isfinite(at) || at < 0.0)
                fail(lineOf(element), key, "a pulse time must be 0 seconds or later");
            // This also catches times out of order. After a pulse at 1.0 s lasting 10 ms, one at
            // 1.005 s fails, and so does one at 0.5 s. A pulse starting exactly at the end of the
            // last is refused too, as no time at 0 V would part them.
            if (previous >= 0.0 && at <= previous + setting.pulseSeconds)
                fail(lineOf(element), key,
                     "the pulses at " + numberText(previous) + " s and " + numberText(at) +
                         " s meet or overlap: each lasts width_ms, and a pulse starts only after the last has ended");
            setting.points.push_back(AutomationPoint{at, false, volts, ""});
            setting.points.push_back(AutomationPoint{at + setting.pulseSeconds, false, 0.0, ""});
            previous = at;
        }
    }

    // repeat_every = 2.0 (seconds from one pass to the next), and how many passes in all
    // (repeat_count = 4), else to the end of the render. Every point lies within the first pass.
    void repeat(const toml::table& table, const std::string& key, PinSetting& setting) const
    {
        // Runs after the points are in place, since it measures the last one against the period.
        // Without repeat_every the setting is left untouched.
        const toml::node* every = table.get("repeat_every");
        const toml::node* count = table.get("repeat_count");
        if (!every) {
            if (count)
                fail(lineOf(*count), key, "repeat_count counts the passes of repeat_every = <seconds>; give both");
            return;
        }
        setting.repeatEvery = number(*every, key);
        if (!(setting.repeatEvery > 0.0 && setting.repeatEvery <= maxAutomationSeconds))
            fail(lineOf(*every), key, "repeat_every is the seconds from one pass of the list to the next, more than 0");
        // For pulses the last point is the end of the last pulse, not its start: a pulse at 1.95 s
        // with width_ms = 100 ends at 2.05 s and does not fit repeat_every = 2.0. A point exactly
        // at the period fails as well, because it would fall on the start of the next pass.
        const double last = setting.points.back().seconds;
        if (last >= setting.repeatEvery)
            fail(lineOf(*every), key,
                 "the list's last point, at " + numberText(last) + " s, lies beyond repeat_every = " +
                     numberText(setting.repeatEvery) + ": every point of a repeating list lies before repeat_every");
        if (count) {
            const double passes = number(*count, key);
            // The count is read as a double, so 4.0 is accepted and 4.5 is not. The upper bound
            // also keeps the cast to int64_t within range.
            if (!(passes >= 1.0 && passes <= 1e9) || passes != std::floor(passes))
                fail(lineOf(*count), key, "repeat_count is how many passes in all, a whole number from 1");
            setting.repeatCount = static_cast<int64_t>(passes);
        }
    }

    // { sum = ["a.Output L", "b.Output L"], gain_db = [-6, -6] }: outputs added, each at its gain.
    SignalSum sumTable(const toml::table& table, const std::string& key) const
    {
        // Unknown keys are refused first, so a misspelt gain_db is reported instead of leaving the
        // terms at 0 dB.
        for (const auto& [name, node] : table) {
            const std::string k(name.str());
            if (k != "sum" && k != "gain_db")
                fail(lineOf(node), key, "unknown key \"" + k + "\"; a sum takes sum and gain_db");
        }
        // Both callers have checked that the table contains sum, so the pointer can be followed.
        const toml::array* terms = table.get("sum")->as_array();
        if (!terms || terms->empty())
            fail(lineOf(*table.get("sum")), key, "sum is a list of \"module.pin\" outputs");
        SignalSum sum = sumList(*terms, key);
        if (const toml::node* gains = table.get("gain_db")) {
            // Gains pair with terms by position, so the counts must match: two outputs with
            // gain_db = [-6] is a fault, not a gain shared by both. Without gain_db each term
            // keeps the 0 dB that sumList() gave it.
            const toml::array* list = gains->as_array();
            if (!list || list->size() != sum.size())
                fail(lineOf(*gains), key,
                     "gain_db is a list of one gain in dB per term of the sum, " + std::to_string(sum.size()) +
                         " here");
            for (size_t i = 0; i < sum.size(); ++i) {
                sum[i].gainDb = number(*list->get(i), key);
                if (!(std::fabs(sum[i].gainDb) <= 120.0))
                    fail(lineOf(*list->get(i)), key, "a term's gain_db lies between -120 and 120");
            }
        }
        return sum;
    }

    // Does not refuse an empty list; where one would be a fault, the caller checks before or
    // after. Each term starts at 0 dB, which adds the output unchanged.
    SignalSum sumList(const toml::array& list, const std::string& key) const
    {
        SignalSum sum;
        for (const toml::node& term : list)
            sum.push_back(SumTerm{reference(term, key), 0.0});
        return sum;
    }

    // A list is an automation of [seconds, value] points or a sum of "module.pin" outputs, told
    // apart by its elements.
    void list(const toml::array& list, const std::string& key, PinSetting& setting) const
    {
        // The first element decides the kind, and the loop then blames the first element that
        // disagrees with it. An empty list counts as no texts and goes on to points(), which
        // refuses it. So does a list of plain numbers, which fails there because its elements are
        // not pairs.
        const bool texts = !list.empty() && list.get(0)->is_string();
        for (const toml::node& element : list)
            if (element.is_string() != texts)
                fail(lineOf(element), key,
                     "a list holds either [seconds, value] points (an automation) or \"module.pin\" outputs (a "
                     "sum), not both");
        if (texts) {
            setting.kind = PinSetting::Kind::sum;
            setting.sum = sumList(list, key);
            return;
        }
        setting.kind = PinSetting::Kind::automation;
        points(list, key, setting);
    }

    // An automation written as a table: { ramp = "linear", points = [...] } or pulses, either of
    // them repeating.
    void automationTable(const toml::table& table, const std::string& key, PinSetting& setting) const
    {
        // A sum has its own set of keys, so it must branch off before the check below, which would
        // refuse sum and gain_db.
        if (table.contains("sum")) {
            setting.kind = PinSetting::Kind::sum;
            setting.sum = sumTable(table, key);
            return;
        }
        for (const auto& [name, node] : table) {
            const std::string k(name.str());
            if (k != "points" && k != "ramp" && k != "pulses" && k != "width_ms" && k != "volts" &&
                k != "repeat_every" && k != "repeat_count")
                fail(lineOf(node), key,
                     "unknown key \"" + k +
                         "\"; an automation table takes points and ramp, or pulses, width_ms "
                         "and volts, and either may take repeat_every and repeat_count; a sum takes sum and gain_db");
        }
        const bool hasPoints = table.contains("points"), hasPulses = table.contains("pulses");
        // Equal flags mean both or neither, and each is a fault.
        if (hasPoints == hasPulses)
            fail(setting.line, key,
                 "an automation table has either points = [[seconds, value], ...] or pulses = [seconds, ...]");
        if (hasPulses) {
            if (table.contains("ramp"))
                fail(lineOf(*table.get("ramp")), key, "pulses always step; they take no ramp");
            // The order matters: pulses() fills the points that repeat() then measures.
            pulses(table, key, setting);
            repeat(table, key, setting);
            return;
        }
        if (table.contains("width_ms") || table.contains("volts"))
            fail(setting.line, key, "width_ms and volts belong to pulses, not to points");
        const toml::array* list = table.get("points")->as_array();
        if (!list)
            fail(lineOf(*table.get("points")), key, "points is a list of [seconds, value]");
        setting.kind = PinSetting::Kind::automation;
        points(*list, key, setting);
        // Without a ramp here the setting keeps the one it was created with.
        if (const toml::node* r = table.get("ramp"))
            setting.ramp = ramp(*r, key);
        repeat(table, key, setting);
    }

    PinSetting pin(const std::string& name, const toml::node& node, const std::string& key) const
    {
        PinSetting setting;
        setting.pin = name;
        // Set before the value is looked at, because the methods below blame this line when a list
        // or table as a whole is at fault.
        setting.line = lineOf(node);
        if (node.is_string()) {
            // Any string lands here, including one of the form "module.pin". This code does not
            // tell a connection from a plain text or a choice's name.
            setting.kind = PinSetting::Kind::text;
            setting.text = text(node, key);
        } else if (node.is_number()) {
            setting.kind = PinSetting::Kind::number;
            setting.volts = number(node, key);
        } else if (const toml::array* elements = node.as_array()) {
            list(*elements, key, setting);
        } else if (const toml::table* table = node.as_table()) {
            automationTable(*table, key, setting);
        } else {
            // Reached by the TOML types that have no meaning for a pin, such as booleans and
            // dates.
            fail(setting.line, key,
                 "expected volts, a text, \"module.pin\", a list of [seconds, value], a list of \"module.pin\" "
                 "or a table");
        }
        return setting;
    }

    // `index` is the module's position counted from 0. It names the module in messages only until
    // its name is known: the first one without a name is reported as "module[0]".
    PatchModule module(const toml::table& table, int index) const
    {
        PatchModule m;
        m.line = lineOf(table);
        const std::string where = "module[" + std::to_string(index) + "]";
        const toml::node* name = table.get("name");
        if (!name)
            fail(m.line, where, "every [[module]] needs a name");
        m.name = text(*name, where + ".name");
        // reference() splits at the first '.', so a module called "a.b" could not be referred to:
        // "a.b.Out" would read as pin "b.Out" of module "a".
        if (m.name.empty() || m.name.find('.') != std::string::npos)
            fail(lineOf(*name), where + ".name", "a module name must be non-empty and contain no '.'");
        const toml::node* library = table.get("library");
        if (!library)
            fail(m.line, m.name, "needs library = \"tapedeck\", \"bandstack\" or a path");
        m.library = text(*library, m.name + ".library");
        m.libraryLine = lineOf(*library);
        if (const toml::node* r = table.get("ramp"))
            m.ramp = ramp(*r, m.name + ".ramp");
        // Every key other than the three reserved ones is taken as a pin name, so no key is
        // refused as unknown here. The table iterates in sorted key order, not in the order of the
        // file, and m.pins follows that.
        for (const auto& [key, node] : table) {
            const std::string k(key.str());
            if (k == "name" || k == "library" || k == "ramp")
                continue;
            m.pins.push_back(pin(k, node, m.name + "." + k));
        }
        return m;
    }

    // Splits at the first dot, so a pin name may itself contain dots: "eq.Out.L" gives module "eq"
    // and pin "Out.L". ".Out" and "eq." fail because one side is empty.
    PinReference reference(const toml::node& node, const std::string& key) const
    {
        const std::string value = text(node, key);
        const size_t      dot = value.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == value.size())
            fail(lineOf(node), key, quoted(value) + " is not \"module.pin\"");
        return PinReference{value.substr(0, dot), value.substr(dot + 1), lineOf(node)};
    }

    // A written channel: "module.pin", or outputs added as a list or a { sum = [...] } table.
    SignalSum channel(const toml::node& node, const std::string& key) const
    {
        if (const toml::array* terms = node.as_array()) {
            // sumList() would return an empty sum without complaint, so the check is made here.
            if (terms->empty())
                fail(lineOf(node), key, "a channel's sum lists at least one \"module.pin\"");
            return sumList(*terms, key);
        }
        if (const toml::table* table = node.as_table()) {
            if (!table->contains("sum"))
                fail(lineOf(node), key, "a channel's table is a sum: { sum = [\"module.pin\", ...], gain_db = [...] }");
            return sumTable(*table, key);
        }
        // A single output becomes a sum of one term at 0 dB, so written channels all have the same
        // shape.
        return SignalSum{SumTerm{reference(node, key), 0.0}};
    }

    void output(const toml::table& table, Patch& patch) const
    {
        patch.outputLine = lineOf(table);
        for (const auto& [key, node] : table) {
            const std::string k(key.str());
            const std::string where = "output." + k;
            if (k == "file") {
                patch.outputFile = text(node, where);
            } else if (k == "format") {
                const std::string name = text(node, where);
                // On success this call also stores the format in the patch; its result tells
                // whether the name was known.
                if (!sampleFormatFromName(name, patch.format))
                    fail(lineOf(node), where, "format is \"pcm16\", \"pcm24\" or \"float\", not " + quoted(name));
            } else if (k == "gain_db") {
                patch.gainDb = number(node, where);
                if (!(std::fabs(*patch.gainDb) <= 120.0))
                    fail(lineOf(node), where, "gain_db lies between -120 and 120");
            } else if (k == "normalize") {
                patch.normalizeDb = number(node, where);
                if (!(*patch.normalizeDb <= 0.0 && *patch.normalizeDb >= -120.0))
                    fail(lineOf(node), where, "normalize is the peak in dBFS, between -120 and 0, such as -1.0");
            } else if (k == "channels") {
                const toml::array* list = node.as_array();
                if (!list || list->empty())
                    fail(lineOf(node), where, "expected a list of \"module.pin\" outputs or sums of them");
                // Checked before the channels are read, so a list that is too long fails as a
                // whole.
                if (list->size() > static_cast<size_t>(maxWaveChannels))
                    fail(lineOf(node), where,
                         std::to_string(list->size()) + " channels; a WAVE file holds at most " +
                             std::to_string(maxWaveChannels));
                for (const toml::node& channel : *list)
                    patch.channels.push_back(this->channel(channel, where));
            } else {
                fail(lineOf(node), where, "unknown key; [output] takes file, channels, format, gain_db and normalize");
            }
        }
        // Can be judged only after the loop, when both keys have been seen. The test is whether
        // each was given, so gain_db = 0 beside normalize is still a fault.
        if (patch.gainDb && patch.normalizeDb)
            fail(patch.outputLine, "output.normalize",
                 "give gain_db or normalize, not both: normalize sets the gain itself");
        if (patch.channels.empty())
            fail(patch.outputLine, "output.channels", "[output] needs channels = [\"module.pin\", ...]");
    }

    // Every module's pin buffers and the output's channels hold block_size samples each.
    void checkBuffers(const Patch& patch, int blockSizeLine) const
    {
        // Modules and channels are limited separately, so only the larger count matters. With 100
        // modules, 2 channels and a block size of 65536, the product tested is 100 x 65536 =
        // 6553600. The count is widened to 64 bits before multiplying.
        const size_t most = std::max(patch.modules.size(), patch.channels.size());
        if (static_cast<int64_t>(most) * patch.blockSize <= maxBufferedSamples)
            return;
        const bool modules = patch.modules.size() >= patch.channels.size();
        // The division rounds down, which gives the largest count that still passes. The line is 0
        // when the patch left block_size at its default, and the message then shows no line.
        fail(blockSizeLine, "block_size",
             "block_size " + std::to_string(patch.blockSize) + " for " + std::to_string(most) +
                 (modules ? " modules" : " output channels") + " passes the host's " +
                 std::to_string(maxBufferedSamples) + " samples of buffers per pin (" +
                 (modules ? "modules" : "channels") + " x block_size); at this block size the patch may have " +
                 std::to_string(maxBufferedSamples / patch.blockSize));
    }

    // A render of given length is checked here; one until silence stops at the writer's limit.
    void checkOutputSize(const Patch& patch) const
    {
        if (patch.seconds <= 0.0)
            return;
        // At three bytes a sample, two channels take 6 bytes a frame, so 10 seconds at 44100 Hz
        // come to 441000 frames and 2646000 bytes. The product is compared in floating point,
        // where a very long render cannot wrap round to a small size.
        const uint64_t bytesPerFrame = bytesPerSample(patch.format) * patch.channels.size();
        const double   frames = std::round(patch.seconds * patch.sampleRate);
        if (frames * static_cast<double>(bytesPerFrame) <= static_cast<double>(maxWaveDataBytes))
            return;
        // Whole frames first, then whole seconds, both rounded down, so the length suggested in
        // the message fits. The division needs at least one channel, which read() has made sure
        // of. For the hours and minutes, 7500 seconds show as 2 h 5 min.
        const double longest = std::floor(static_cast<double>(maxWaveDataBytes / bytesPerFrame) / patch.sampleRate);
        char         text[200];
        std::snprintf(text, sizeof text,
                      "%g seconds of %zu channel%s of %s at %g Hz pass the 4 GiB a WAVE file holds; "
                      "at most %.0f seconds (%.0f h %.0f min)",
                      patch.seconds, patch.channels.size(), patch.channels.size() == 1 ? "" : "s",
                      sampleFormatName(patch.format), patch.sampleRate, longest, std::floor(longest / 3600.0),
                      std::floor(std::fmod(longest, 3600.0) / 60.0));
        fail(patch.secondsLine, "seconds", text);
    }

    // Walks the root in sorted key order, whatever the order in the file, so a check inside the
    // loop looks at its own key alone. Those that combine keys come after it.
    Patch read(const toml::table& root) const
    {
        Patch patch;
        // Stays 0 if the patch gives no block_size; checkBuffers() needs it after the loop has
        // ended.
        int   blockSizeLine = 0;
        patch.path = path;
        patch.folder = folderOf(path);
        for (const auto& [key, node] : root) {
            const std::string k(key.str());
            if (k == "sample_rate") {
                patch.sampleRate = number(node, k);
                if (!isSampleRate(patch.sampleRate))
                    fail(lineOf(node), k, sampleRateRule);
            } else if (k == "block_size") {
                blockSizeLine = lineOf(node);
                const double size = number(node, k);
                if (!(size >= 1.0 && size <= 65536.0) || size != std::floor(size))
                    fail(lineOf(node), k, "the block size is a whole number from 1 to 65536");
                patch.blockSize = static_cast<int>(size);
            } else if (k == "seconds") {
                patch.seconds = number(node, k);
                patch.secondsLine = lineOf(node);
                // Refusing an explicit 0 here lets the check after the loop read 0.0 as "not
                // given".
                if (!(patch.seconds > 0.0 && patch.seconds <= maxSeconds))
                    fail(lineOf(node), k, "seconds must be more than 0 and at most " + numberText(maxSeconds));
            } else if (k == "until_silent") {
                const auto* flag = node.as_boolean();
                if (!flag)
                    fail(lineOf(node), k, "expected true or false");
                patch.untilSilent = flag->get();
            } else if (k == "module") {
                const toml::array* modules = node.as_array();
                // Also guarantees that as_table() below does not return null.
                if (!modules || !modules->is_array_of_tables())
                    fail(lineOf(node), k, "modules are written as [[module]] tables");
                std::set<std::string> names;
                // Tested before any module is read. The element at index maxModules is the first
                // one too many, so its line is the one blamed.
                if (modules->size() > maxModules)
                    fail(lineOf(*modules->get(maxModules)), k,
                         std::to_string(modules->size()) + " modules; a patch may have at most " +
                             std::to_string(maxModules));
                for (const toml::node& m : *modules) {
                    // The number of modules read so far is this one's index. this-> reaches the
                    // method past the local variable of the same name.
                    PatchModule module = this->module(*m.as_table(), static_cast<int>(patch.modules.size()));
                    // insert() reports false for a name already in the set, so the second module
                    // of that name is blamed, not the first.
                    if (!names.insert(module.name).second)
                        fail(module.line, module.name, "a second module with this name");
                    patch.modules.push_back(std::move(module));
                }
            } else if (k == "output") {
                const toml::table* table = node.as_table();
                if (!table)
                    fail(lineOf(node), k, "expected an [output] table");
                output(*table, patch);
            } else {
                // An unknown key is a fault, so a misspelt setting cannot pass unnoticed.
                fail(lineOf(node), k,
                     "unknown key; a patch takes sample_rate, block_size, seconds, until_silent, [[module]] "
                     "and [output]");
            }
        }
        if (patch.modules.empty())
            fail(0, "module", "the patch has no [[module]]");
        if (patch.channels.empty())
            fail(0, "output", "the patch has no [output] with channels");
        // Both may be given together; only the lack of both is refused.
        if (patch.seconds == 0.0 && !patch.untilSilent)
            fail(0, "seconds", "give seconds = <length> or until_silent = true");
        // Both checks come last because they multiply values from different keys.
        // checkOutputSize() also relies on the channel list not being empty, as tested above.
        checkBuffers(patch, blockSizeLine);
        checkOutputSize(patch);
        return patch;
    }

private:
    std::string path;
};

}  // namespace

Patch parsePatch(const std::string& text, const std::string& path, const std::vector<std::string>& overrides)
{
    toml::table root;
    try {
        // The path is recorded in the nodes' source, which is how lineOf() can tell the file's
        // nodes from those of an override.
        root = toml::parse(text, path);
    } catch (const toml::parse_error& e) {
        // The parser's own exception becomes a patch error, so callers have one kind of error to
        // handle. "syntax" stands where a key would, since none is known yet.
        throw patchError(path, static_cast<int>(e.source().begin.line), "syntax", std::string(e.description()));
    }
    // Must come before the read, which checks the tree as it stands at that moment.
    applyOverrides(root, overrides, path);
    return Reader(path).read(root);
}

Patch loadPatchFile(const std::string& path, const std::vector<std::string>& overrides)
{
    std::string       text;
    const platform::FileFault fault = platform::readRegularFile(path, maxPatchFileBytes, text);
    if (fault)
        throw patchError(path, 0, "", "cannot read the patch file, which " + fault.words);
    return parsePatch(text, path, overrides);
}

}  // namespace modhost
