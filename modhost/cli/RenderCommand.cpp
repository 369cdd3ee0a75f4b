/*
 * Renders a patch offline: it is loaded and bound to its modules, its output is opened, blocks are
 * rendered into it, and a summary goes to standard error. runRender drives these steps and turns
 * the Errors it catches into an exit status through fatal. Samples go from the callback given to
 * render into RenderOutput, which scales and writes them at once or, when the patch asks for
 * normalizing, holds them back until the gain is known. Its calls must come in the order open, add
 * for each block, finish; its meter and applied text are read after that.
 */
#include "modhost/cli/RenderCommand.h"

#include "modhost/cli/App.h"
#include "modhost/cli/PatchWarnings.h"
#include "modhost/cli/RenderReport.h"
#include "modhost/output/GainStage.h"
#include "modhost/output/LevelMeter.h"
#include "modhost/output/NormalizePass.h"
#include "modhost/output/PendingFile.h"
#include "modhost/output/ProgressBar.h"
#include "modhost/output/WaveWriter.h"
#include "modhost/patch/OutputTarget.h"
#include "modhost/patch/PatchBinding.h"
#include "modhost/patch/PatchFile.h"
#include "modhost/render/Renderer.h"
#include "platform/Interrupt.h"
#include "platform/StandardStreams.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

namespace modhost {

namespace {

// Filled by the option parser; `run` goes to runRender as it is, while a search path is first
// built from `modulePath`.
struct RenderCommandOptions {
    std::string              patch;
    RenderOptions            run;
    std::vector<std::string> modulePath;
};

// Shown as text only: nothing here reads these keys or limits, so a change to what a patch accepts
// has to be repeated here by hand.
const char* renderHelp =
    "Patch file (TOML):\n"
    "  sample_rate = 44100        block_size = 256   (whole numbers; rates from 1000 to 768000 Hz)\n"
    "  seconds = 8                (or until_silent = true: stop once every module has gone quiet)\n"
    "  [[module]]\n"
    "  name = \"deck\"              library = \"tapedeck\"   (tapedeck, bandstack or a path)\n"
    "  \"Wave File in\" = \"loop.wav\" a file pin: a path relative to the patch file\n"
    "  Gate = 10                  a signal pin: volts\n"
    "  \"Mid Cut\" = \"1 kHz\"        or in the pin's unit: Hz/kHz (Cut), dB (Gain), oct (BW), st (Pitch,\n"
    "                             from the file's own speed); see modhost info for each pin's formula\n"
    "  Direction = \"Rev\"          a choice pin: one of its choices\n"
    "  Pitch = [[0, 5], [2, 7]]   an automation list of [seconds, value]\n"
    "  ramp = \"step\"              how this module's lists move: step, or linear (the default)\n"
    "  Pitch = { ramp = \"linear\", points = [[0, 5], [4, 6]] }   a list with a ramp of its own\n"
    "  Gate = { pulses = [1.0, 2.5], width_ms = 10, volts = 10 }  a stepped gate or trigger at each time\n"
    "                             (width_ms 10 and volts 10 unless given)\n"
    "  Pitch = { points = [[0, 5], [0.25, 6]], repeat_every = 0.5, repeat_count = 4 }\n"
    "                             a list that repeats: every 0.5 s, 4 passes (else to the end)\n"
    "  Input = \"deck.Output L\"    another module's output\n"
    "  Input = [\"a.Output L\", \"b.Output L\"]   outputs added, in order, in double, rounded once\n"
    "  Input = { sum = [\"a.Output L\", \"b.Output L\"], gain_db = [-6, -6] }   each at its gain\n"
    "  [output]\n"
    "  file = \"out.wav\"   channels = [\"eq.Output\", \"deck.Output R\"]   format = \"pcm16\"|\"pcm24\"|\"float\"\n"
    "                             a channel may be a sum too: [\"a.Output L\", \"b.Output L\"] or { sum = ... }\n"
    "\n"
    "Pin statuses: inputs fed by another module or by an automation are announced as changing from\n"
    "sample to sample (status 2), so the module reads them every sample; constants and choices are\n"
    "announced as a single change (status 1), which lets a module settle and go to sleep. A module's\n"
    "own output statuses are passed on to the inputs it feeds.\n"
    "\n"
    "Example:\n"
    "  modhost render examples/demo.toml -o out/demo.wav\n"
    "  modhost render examples/demo.toml --set seconds=4 --set \"deck.Pitch=+7 st\"";

std::string withoutExtension(const std::string& path)
{
    // A dot counts only when it comes after the last separator of either kind: "a/demo.toml" gives
    // "a/demo", but in "v1.2/demo" the dot at 2 lies before the slash at 4, so the path comes back
    // whole instead of as "v1".
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

// Where a render goes: the command line's -o, else the patch's [output] file, else the patch's
// name with .wav; "-" is standard output.
struct RenderTarget {
    std::string path;
    bool        toStandardOutput = false;
    std::string label;  // for messages: the path, or "standard output"
};

RenderTarget renderTarget(const std::string& patchPath, const RenderOptions& options, const BoundPatch& patch)
{
    RenderTarget target;
    target.path = !options.output.empty()     ? options.output
                  : !patch.outputPath.empty() ? patch.outputPath
                                              : withoutExtension(patchPath) + ".wav";
    // Tested after the choice, so "-" is recognized whether the option or the patch gave it.
    target.toStandardOutput = target.path == "-";
    target.label = target.toStandardOutput ? "standard output" : target.path;
    return target;
}

// Called before each block is taken, in rendering and in the replay of a normalized render. The
// exception leaves through the callback and ends in runRender's catch, so commit() is not reached.
void stopIfInterrupted()
{
    if (platform::interruptPending())
        throw Error(ErrorKind::interrupted, "interrupted; nothing written");
}

// The first sample that is not a finite number, by its channel, the output it comes from and its
// time: no output may hold one.
std::string nonFiniteSample(const BoundPatch& patch, const LevelMeter& meter)
{
    // Meaningful only once the meter has found such a sample, which refuseNonFinite checks first.
    // Channels are shown counting from 1, and the time is frame over rate: frame 22050 at 44100 Hz
    // gives "0.500000 s".
    const size_t channelIndex = meter.firstNonFiniteChannel();
    char         at[64];
    std::snprintf(at, sizeof at, "%.6f s", static_cast<double>(meter.firstNonFiniteFrame()) / patch.sampleRate);
    return "channel " + std::to_string(channelIndex + 1) + " (" + patch.channels[channelIndex].label +
           ") holds a sample that is not a finite number (NaN or infinite) at " + at + "; nothing written";
}

// A render's way out: a file under a temporary name beside it, or standard output as the samples
// come; at a fixed gain if the patch gives one, or to normalize, through a first pass that keeps
// the whole render. Every sample that reaches the writer passes the meter.
class RenderOutput {
public:
    // The gain stage gets the patch's optional gain here, but add() uses it only when the patch
    // does not normalize.
    RenderOutput(const BoundPatch& patch, const RenderTarget& target)
        : patch(patch), target(target), writer(target.toStandardOutput ? makeWaveStreamWriter() : makeWaveWriter()),
          gain(patch.channels.size(), patch.format, patch.gainDb)
    {
        // Left empty for standard output; open() and finish() take that as the sign that there is
        // no temporary file to create or commit.
        if (!target.toStandardOutput)
            file.emplace(target.path);
        if (patch.normalizeDb)
            normalize.emplace(patch.channels.size(), patch.format, *patch.normalizeDb);
    }

    // Each throws Error.
    void open()
    {
        // create() comes first because the writer then opens the partial path.
        if (file)
            file->create();
        // The writer takes a whole rate, so the value is rounded to the nearest number rather than
        // cut off: 47999.9 would become 48000.
        writer->open(file ? file->partialPath() : target.path, static_cast<int32_t>(patch.channels.size()),
                     static_cast<int32_t>(std::lround(patch.sampleRate)), patch.format);
        if (normalize)
            normalize->open();
    }

    void add(const float* samples, int32_t frames)
    {
        // The gain depends on the loudest sample of the whole render, so in this mode a block is
        // only stored and measured, and nothing reaches the writer until finish().
        if (normalize) {
            normalize->add(samples, frames);
            refuseNonFinite(normalize->levels());
            return;
        }
        // The order matters: the block is scaled and measured, the check then throws on a NaN or
        // infinity, and only a block that passed is written.
        const float* const scaled = gain.apply(samples, frames);
        refuseNonFinite(gain.meter());
        writer->write(scaled, frames);
    }

    // Normalizing: the whole render at the one gain that puts its loudest sample at the peak asked
    // for. Then the file is completed and put in place.
    void finish()
    {
        if (normalize) {
            // A new stage replaces the one unused so far and carries the measured gain. Its meter
            // sees the scaled samples on replay, so meter() reports the levels of the output, not
            // those of the first pass. With a loudest sample at -3.3 dBFS and a target of -1.0,
            // the gain is +2.3 dB.
            gain = GainStage(patch.channels.size(), patch.format, normalize->gainDb());
            // add() has already refused non-finite samples, so only an interrupt is tested for
            // here.
            normalize->replay(patch.blockSize, [&](const float* samples, int32_t frames) {
                stopIfInterrupted();
                writer->write(gain.apply(samples, frames), frames);
            });
        }
        // The writer must be done with the file before commit() puts it in place; an exception
        // from the replay skips both.
        writer->close();
        if (file)
            file->commit();
    }

    // When normalizing, this stage has measured nothing until finish() has replayed the render.
    const LevelMeter& meter() const { return gain.meter(); }

    // "gain -3.0 dB", "normalized to -1.0 dBFS (gain +2.3 dB)", or empty.
    std::string applied() const
    {
        // Normalizing is tested first because it leaves the patch's own gain unused. A gain given
        // as 0 dB is still reported, as "gain +0.0 dB"; only an absent one gives an empty text.
        if (normalize) {
            char text[96];
            std::snprintf(text, sizeof text, "normalized to %.1f dBFS (gain %s)", *patch.normalizeDb,
                          gainText(normalize->gainDb()).c_str());
            return text;
        }
        return patch.gainDb ? "gain " + gainText(*patch.gainDb) : "";
    }

private:
    void refuseNonFinite(const LevelMeter& levels) const
    {
        // A negative frame means none was found; frame 0 is a real position, hence the comparison
        // with >= 0. Run after each block, this ends the render at the first block that holds such
        // a sample.
        if (levels.firstNonFiniteFrame() >= 0)
            throw Error(ErrorKind::output, nonFiniteSample(patch, levels));
    }

    // Both references are to objects of the caller, which must outlive this one; runRender
    // declares them before it.
    const BoundPatch&            patch;
    const RenderTarget&          target;
    std::optional<PendingFile>   file;
    std::unique_ptr<WaveWriter>  writer;
    std::optional<NormalizePass> normalize;
    GainStage                    gain;  // the patch's, or once normalizing has measured, the one it found
};

// "12.3x real time, 45.6% of it in the modules"
std::string speedText(const RenderResult& result, double seconds, double wallSeconds)
{
    // Seconds of audio per second of work: 8 s made in 0.5 s is "16.0x", and from 100 on the
    // decimal is dropped. A zero wall time or cycle count gives 0 instead of a division by zero.
    // The share is module cycles over all cycles, so 30 of 40 is 75.0%.
    const double times = wallSeconds > 0.0 ? seconds / wallSeconds : 0.0;
    const double inModules =
        result.cycles > 0 ? 100.0 * static_cast<double>(result.moduleCycles) / static_cast<double>(result.cycles) : 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*fx real time, %.1f%% of it in the modules", times < 100.0 ? 1 : 0, times,
                  inModules);
    return text;
}

}  // namespace

int runRender(const std::string& patchPath, const RenderOptions& options, const ModuleSearchPath& modules)
{
    // 1. Read the patch, check it against its modules, and see that its output destroys none of
    // its inputs.
    BoundPatch patch;
    try {
        patch = bindPatch(loadPatchFile(patchPath, options.overrides), modules);
    } catch (const Error& e) {
        return fatal(e);
    }
    const RenderTarget             target = renderTarget(patchPath, options, patch);
    // Collected before the render but printed after it, so a render that fails shows its error
    // without them.
    const std::vector<std::string> warnings =
        options.quiet ? std::vector<std::string>() : patchWarnings(patch, patchPath);
    // This has to pass before open() creates anything. Standard output has no path that could be
    // one of the inputs, so it skips the check.
    if (!target.toStandardOutput) {
        try {
            checkOutputIsNoInput(target.path, patchPath, patch);
        } catch (const Error& e) {
            return fatal(e);
        }
    }

    // 2. Open the output.
    RenderOutput output(patch, target);
    try {
        output.open();
    } catch (const Error& e) {
        return fatal(e, target.label);
    }

    // 3. Render, block by block, into the output, and complete it.
    ProgressBar  progress(patch.frames, patch.sampleRate,
                          platform::standardErrorIsTerminal() && patch.frames > patch.sampleRate);
    RenderResult result;
    double       wallSeconds = 0.0;
    try {
        const auto started = std::chrono::steady_clock::now();
        result = render(
            patch,
            [&](const float* samples, int32_t frames) {
                stopIfInterrupted();
                output.add(samples, frames);
            },
            [&](int64_t done) { progress.update(done); });
        // Taken before output.finish(), so the speed leaves out the replay and writing of a
        // normalized render; a direct one includes its writes.
        wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        progress.finish();
        output.finish();
    } catch (const Error& e) {
        // Ends the bar before the error is printed. If output.finish() threw, this is the second
        // call, so ProgressBar::finish has to tolerate that.
        progress.finish();
        return fatal(e, target.label);
    }

    // 4. What went wrong on the way, and what the output holds.
    const double seconds = static_cast<double>(result.frames) / patch.sampleRate;
    // Reported even with --quiet; the render still counts as successful, and its output has been
    // completed up to the limit.
    if (result.reachedLimit)
        std::fprintf(stderr, "modhost: %s: stopped after %.0f s, before every module went quiet\n", patchPath.c_str(),
                     seconds);
    if (!options.quiet) {
        for (const std::string& warning : warnings)
            warn(warning);
        warnClipping(target.label, patch, output.meter());
    }
    printSummary(target.label, patch, result.frames, output.meter(), output.applied(),
                 speedText(result, seconds, wallSeconds));
    return exitOk;
}

void addOverrideOption(CLI::App& command, std::vector<std::string>& overrides)
{
    // allow_extra_args(false) makes each --set take one value. A vector option would otherwise go
    // on taking the arguments that follow, and in "--set seconds=4 demo.toml" the patch name would
    // be swallowed. Repeating the option still adds to the list, which must outlive parsing.
    command
        .add_option("--set", overrides,
                    "Set a key over the patch's own, as in the patch: seconds=30, deck.Pitch=6, "
                    "\"eq.Low Cut=100 Hz\", output.gain_db=-3; the value is read as TOML, else taken as a text")
        ->option_text("KEY=VALUE")
        ->allow_extra_args(false);
}

void addRenderCommand(CLI::App& cli, App& app)
{
    // CLI11 writes into these fields during parsing, after this function has returned; the shared
    // pointer copied into the callback keeps them alive until then. `app` is held by reference and
    // must live as long.
    auto      options = std::make_shared<RenderCommandOptions>();
    CLI::App* render = cli.add_subcommand("render", "Run a patch offline and write a WAVE file");
    render->footer(renderHelp);
    render->add_option("patch", options->patch, "Patch file (TOML); relative names in it are taken from its folder")
        ->required();
    render->add_option("-o,--output", options->run.output,
                       "WAVE file to write (default: [output] file of the patch, else the patch's name with .wav); "
                       "- writes the WAVE stream to standard output, for a pipe: modhost render p.toml -o - | play -");
    render->add_flag("-q,--quiet", options->run.quiet,
                     "No warnings (clipping, equalizer controls at 0 V, files above the patch's rate, values outside a "
                     "pin's range, a reverse pass with nothing to play); faults and "
                     "the summary line still go to standard error");
    addOverrideOption(*render, options->run.overrides);
    addModulePathOption(*render, options->modulePath);
    render->callback([options, &app] {
        // The search path is built here because `modulePath` is filled in only by parsing.
        app.status = runRender(options->patch, options->run, ModuleSearchPath::standard(options->modulePath));
    });
}

}  // namespace modhost
