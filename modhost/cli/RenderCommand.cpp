#include "modhost/cli/RenderCommand.h"

#include "modhost/cli/App.h"
#include "modhost/cli/PatchWarnings.h"
#include "modhost/cli/RenderReport.h"
#include "modhost/output/LevelMeter.h"
#include "modhost/output/PendingFile.h"
#include "modhost/output/ProgressBar.h"
#include "modhost/output/ScratchSamples.h"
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

struct RenderCommandOptions {
    std::string              patch;
    RenderOptions            run;
    std::vector<std::string> modulePath;
};

const char* renderHelp =
    "Patch file (TOML):\n"
    "  sample_rate = 44100        block_size = 256\n"
    "  seconds = 8                (or until_silent = true: stop once every module has gone quiet)\n"
    "  [[module]]\n"
    "  name = \"deck\"              library = \"tapedeck\"   (tapedeck, bandstack or a path)\n"
    "  \"Wave File in\" = \"loop.wav\" a file pin: a path relative to the patch file\n"
    "  Gate = 10                  a signal pin: volts\n"
    "  Direction = \"Rev\"          a choice pin: one of its choices\n"
    "  Pitch = [[0, 5], [2, 7]]   an automation list of [seconds, value]\n"
    "  ramp = \"step\"              how this module's lists move: step, or linear (the default)\n"
    "  Pitch = { ramp = \"linear\", points = [[0, 5], [4, 6]] }   a list with a ramp of its own\n"
    "  Gate = { pulses = [1.0, 2.5], width_ms = 10, volts = 10 }  a stepped gate or trigger at each time\n"
    "                             (width_ms 10 and volts 10 unless given)\n"
    "  Input = \"deck.Output L\"    another module's output\n"
    "  [output]\n"
    "  file = \"out.wav\"   channels = [\"eq.Output\", \"deck.Output R\"]   format = \"pcm16\"|\"pcm24\"|\"float\"\n"
    "\n"
    "Pin statuses: inputs fed by another module or by an automation are announced as changing from\n"
    "sample to sample (status 2), so the module reads them every sample; constants and choices are\n"
    "announced as a single change (status 1), which lets a module settle and go to sleep. A module's\n"
    "own output statuses are passed on to the inputs it feeds.\n"
    "\n"
    "Example:\n"
    "  modhost render examples/demo.toml -o out/demo.wav";

std::string withoutExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

// The first sample that is not a finite number, by its channel, the output it comes from and its
// time: no output may hold one.
std::string nonFiniteSample(const BoundPatch& patch, const LevelMeter& meter)
{
    const size_t         c = meter.firstNonFiniteChannel();
    const OutputChannel& channel = patch.channels[c];
    const BoundModule&   source = patch.modules[static_cast<size_t>(channel.module)];
    char                 text[400];
    std::snprintf(text, sizeof text,
                  "channel %d (%s.%s) holds a sample that is not a finite number (NaN or infinite) at %.6f s; "
                  "nothing written",
                  static_cast<int>(c + 1), source.name.c_str(),
                  source.instance->pins()[static_cast<size_t>(channel.pin)].name.c_str(),
                  static_cast<double>(meter.firstNonFiniteFrame()) / patch.sampleRate);
    return text;
}

}  // namespace

int runRender(const std::string& patchPath, const RenderOptions& options, const ModuleSearchPath& modules)
{
    // 1. Read the patch and check it against its modules.
    BoundPatch patch;
    try {
        patch = bindPatch(loadPatchFile(patchPath), modules);
    } catch (const Error& e) {
        return fatal(e);
    }
    const std::string              output = !options.output.empty()     ? options.output
                                            : !patch.outputPath.empty() ? patch.outputPath
                                                                        : withoutExtension(patchPath) + ".wav";
    const bool                     toStandardOutput = output == "-";
    const std::string              target = toStandardOutput ? "standard output" : output;
    const std::vector<std::string> warnings =
        options.quiet ? std::vector<std::string>() : patchWarnings(patch, patchPath);
    if (!toStandardOutput) {
        try {
            checkOutputIsNoInput(output, patchPath, patch);
        } catch (const Error& e) {
            return fatal(e);
        }
    }

    // 2. Open the output: a file under a temporary name beside it, or standard output as the
    // samples come.
    const size_t               channels = patch.channels.size();
    std::optional<PendingFile> file;
    if (!toStandardOutput)
        file.emplace(output);
    std::unique_ptr<WaveWriter> writer = toStandardOutput ? makeWaveStreamWriter() : makeWaveWriter();
    try {
        if (file)
            file->create();
        writer->open(toStandardOutput ? output : file->partialPath(), static_cast<int32_t>(channels),
                     static_cast<int32_t>(std::lround(patch.sampleRate)), patch.format);
    } catch (const Error& e) {
        return fatal(e, target);
    }

    // 3. Render, block by block, into the file; at a fixed gain if the patch gives one. To
    // normalize, into a scratch file first, measuring the peak on the way.
    LevelMeter         meter(channels, patch.format);
    LevelMeter         firstPass(channels, patch.format);
    ScratchSamples     scratch;
    const double       factor = patch.gainDb ? factorOf(*patch.gainDb) : 1.0;
    std::vector<float> scaled;
    const auto         refuseNonFinite = [&](const LevelMeter& levels) {
        if (levels.firstNonFiniteFrame() >= 0)
            throw Error(ErrorKind::output, nonFiniteSample(patch, levels));
    };
    const auto written = [&](const float* samples, int32_t frames) {
        const size_t count = static_cast<size_t>(frames) * channels;
        if (patch.gainDb) {
            scaled.assign(samples, samples + count);
            applyGain(scaled.data(), count, factor);
            samples = scaled.data();
        }
        meter.add(samples, frames);
        refuseNonFinite(meter);
        writer->write(samples, frames);
    };
    ProgressBar  progress(patch.frames, patch.sampleRate,
                          platform::standardErrorIsTerminal() && patch.frames > patch.sampleRate);
    std::string  applied = patch.gainDb ? "gain " + gainText(*patch.gainDb) : "";
    RenderResult result;
    double       wallSeconds = 0.0;
    try {
        if (patch.normalizeDb)
            scratch.open();
        const auto started = std::chrono::steady_clock::now();
        result = render(
            patch,
            [&](const float* samples, int32_t frames) {
                if (platform::interruptPending())
                    throw Error(ErrorKind::interrupted, "interrupted; nothing written");
                if (!patch.normalizeDb)
                    return written(samples, frames);
                firstPass.add(samples, frames);
                refuseNonFinite(firstPass);
                scratch.append(samples, static_cast<size_t>(frames) * channels);
            },
            [&](int64_t done) { progress.update(done); });
        wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        progress.finish();

        // 4. Normalizing: the whole render at the one gain that puts its loudest sample at the
        // peak asked for. Silence stays silence.
        if (patch.normalizeDb) {
            double peakDb = -INFINITY;
            for (size_t c = 0; c < channels; ++c)
                peakDb = std::max(peakDb, firstPass.peakDb(c));
            const double       gainDb = std::isfinite(peakDb) ? *patch.normalizeDb - peakDb : 0.0;
            const double       normalizeFactor = factorOf(gainDb);
            std::vector<float> block(static_cast<size_t>(patch.blockSize) * channels);
            scratch.rewind();
            for (size_t got; (got = scratch.read(block.data(), block.size())) > 0;) {
                if (platform::interruptPending())
                    throw Error(ErrorKind::interrupted, "interrupted; nothing written");
                applyGain(block.data(), got, normalizeFactor);
                meter.add(block.data(), static_cast<int32_t>(got / channels));
                writer->write(block.data(), static_cast<int32_t>(got / channels));
            }
            char text[96];
            std::snprintf(text, sizeof text, "normalized to %.1f dBFS (gain %s)", *patch.normalizeDb,
                          gainText(gainDb).c_str());
            applied = text;
        }

        // 5. Complete the file and put it in place.
        writer->close();
        if (file)
            file->commit();
    } catch (const Error& e) {
        progress.finish();
        return fatal(e, target);
    }

    // 6. What went wrong on the way, and what the output holds.
    if (result.reachedLimit)
        std::fprintf(stderr, "modhost: %s: stopped after %.0f s, before every module went quiet\n", patchPath.c_str(),
                     static_cast<double>(result.frames) / patch.sampleRate);
    if (!options.quiet) {
        for (const std::string& warning : warnings)
            warn(warning);
        warnClipping(target, patch, meter);
    }
    const double seconds = static_cast<double>(result.frames) / patch.sampleRate;
    const double times = wallSeconds > 0.0 ? seconds / wallSeconds : 0.0;
    const double inModules =
        result.cycles > 0 ? 100.0 * static_cast<double>(result.moduleCycles) / static_cast<double>(result.cycles) : 0.0;
    char speed[64];
    std::snprintf(speed, sizeof speed, "%.*fx real time, %.1f%% of it in the modules", times < 100.0 ? 1 : 0, times,
                  inModules);
    printSummary(target, patch, result.frames, meter, applied, speed);
    return exitOk;
}

void addRenderCommand(CLI::App& cli, App& app)
{
    auto      options = std::make_shared<RenderCommandOptions>();
    CLI::App* render = cli.add_subcommand("render", "Run a patch offline and write a WAVE file");
    render->footer(renderHelp);
    render->add_option("patch", options->patch, "Patch file (TOML); relative names in it are taken from its folder")
        ->required();
    render->add_option("-o,--output", options->run.output,
                       "WAVE file to write (default: [output] file of the patch, else the patch's name with .wav); "
                       "- writes the WAVE stream to standard output, for a pipe: modhost render p.toml -o - | play -");
    render->add_flag("-q,--quiet", options->run.quiet,
                     "No warnings (clipping, equalizer controls at 0 V, files above the patch's rate); faults and "
                     "the summary line still go to standard error");
    addModulePathOption(*render, options->modulePath);
    render->callback([options, &app] {
        app.status = runRender(options->patch, options->run, ModuleSearchPath::standard(options->modulePath));
    });
}

}  // namespace modhost
