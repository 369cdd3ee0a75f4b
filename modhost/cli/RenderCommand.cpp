#include "modhost/cli/RenderCommand.h"

#include "modhost/cli/App.h"
#include "modhost/render/LevelMeter.h"
#include "modhost/render/PatchBinding.h"
#include "modhost/render/PatchFile.h"
#include "modhost/render/PendingFile.h"
#include "modhost/render/ProgressBar.h"
#include "modhost/render/Renderer.h"
#include "modhost/render/WaveWriter.h"
#include "platform/StandardStreams.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace modhost {

namespace {

struct RenderOptions {
    std::string patch;
    std::string output;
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
    "  Pitch = [[0, 5], [2, 7]]   an automation list of [seconds, value]; ramp = \"step\" or \"linear\"\n"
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

std::string levels(double db)
{
    char text[16];
    if (std::isinf(db))
        std::snprintf(text, sizeof text, "-inf");
    else
        std::snprintf(text, sizeof text, "%.1f", db);
    return text;
}

void printSummary(const std::string& path, const BoundPatch& patch, const RenderResult& result,
                  const LevelMeter& meter, double wallSeconds)
{
    const double seconds = static_cast<double>(result.frames) / patch.sampleRate;
    std::string peak, rms;
    for (size_t c = 0; c < patch.channels.size(); ++c) {
        peak += (c ? "/" : "") + levels(meter.peakDb(c));
        rms += (c ? "/" : "") + levels(meter.rmsDb(c));
    }
    std::printf("%s: %.2f s, %zu channel%s, peak %s dBFS, RMS %s dBFS, %.0fx real time\n", path.c_str(), seconds,
                patch.channels.size(), patch.channels.size() == 1 ? "" : "s", peak.c_str(), rms.c_str(),
                wallSeconds > 0.0 ? seconds / wallSeconds : 0.0);
}

}  // namespace

int runRender(const std::string& patchPath, const std::string& outputPath, const std::string& moduleFolder)
{
    // 1. Read the patch and check it against its modules.
    BoundPatch patch;
    try {
        patch = bindPatch(loadPatchFile(patchPath), moduleFolder);
    } catch (const Error& e) {
        return fatal(e);
    }
    const std::string target = !outputPath.empty()         ? outputPath
                             : !patch.outputPath.empty() ? patch.outputPath
                                                         : withoutExtension(patchPath) + ".wav";

    // 2. Open the output under a temporary name.
    PendingFile file(target);
    std::unique_ptr<WaveWriter> writer = makeWaveWriter();
    try {
        writer->open(file.partialPath(), static_cast<int32_t>(patch.channels.size()),
                     static_cast<int32_t>(std::lround(patch.sampleRate)), patch.format);
    } catch (const Error& e) {
        return fatal(e);
    }

    // 3. Render, block by block, into the file.
    LevelMeter meter(patch.channels.size());
    ProgressBar progress(patch.frames, patch.sampleRate,
                         platform::standardErrorIsTerminal() && patch.frames > patch.sampleRate);
    const auto started = std::chrono::steady_clock::now();
    RenderResult result;
    try {
        result = render(
            patch,
            [&](const float* samples, int32_t frames) {
                meter.add(samples, frames);
                writer->write(samples, frames);
            },
            [&](int64_t done) { progress.update(done); });
    } catch (const Error& e) {
        progress.finish();
        return fatal(e, target);
    }
    const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    progress.finish();

    // 4. Complete the file, put it in place and tell what it holds.
    try {
        writer->close();
        file.commit();
    } catch (const Error& e) {
        return fatal(e, target);
    }
    if (result.reachedLimit)
        std::fprintf(stderr, "modhost: %s: stopped after %.0f s, before every module went quiet\n",
                     patchPath.c_str(), static_cast<double>(result.frames) / patch.sampleRate);
    printSummary(target, patch, result, meter, wallSeconds);
    return exitOk;
}

void addRenderCommand(CLI::App& cli, App& app)
{
    auto options = std::make_shared<RenderOptions>();
    CLI::App* render = cli.add_subcommand("render", "Run a patch offline and write a WAVE file");
    render->footer(renderHelp);
    render->add_option("patch", options->patch, "Patch file (TOML); relative names in it are taken from its folder")
        ->required();
    render->add_option("-o,--output", options->output,
                       "WAVE file to write (default: [output] file of the patch, else the patch's name with .wav)");
    render->callback([options, &app] { app.status = runRender(options->patch, options->output, app.moduleFolder); });
}

}  // namespace modhost
