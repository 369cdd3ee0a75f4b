#include "modhost/cli/PlayCommand.h"

#include "modhost/cli/App.h"
#include "modhost/cli/PatchWarnings.h"
#include "modhost/cli/RenderReport.h"
#include "modhost/lib/ModuleSearchPath.h"
#include "modhost/output/GainStage.h"
#include "modhost/output/ProgressBar.h"
#include "modhost/patch/PatchBinding.h"
#include "modhost/patch/PatchFile.h"
#include "modhost/play/PlaybackQueue.h"
#include "modhost/render/Renderer.h"
#include "platform/AudioOutput.h"
#include "platform/StandardStreams.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

namespace modhost {

namespace {

struct PlayOptions {
    std::string              patch;
    bool                     quiet = false;
    std::vector<std::string> modulePath;
};

// How far the render runs ahead of the audio output: enough to ride out a slow block.
constexpr double queueSeconds = 0.5;

volatile std::sig_atomic_t interrupted = 0;

// The first Ctrl-C stops the playback; a second one, should stopping hang, ends the program.
extern "C" void onInterrupt(int)
{
    interrupted = 1;
    std::signal(SIGINT, SIG_DFL);
}

int runPlay(const PlayOptions& options)
{
    // 1. Read the patch and check it against its modules.
    BoundPatch patch;
    try {
        patch = bindPatch(loadPatchFile(options.patch), ModuleSearchPath::standard(options.modulePath));
    } catch (const Error& e) {
        return fatal(e);
    }
    if (!options.quiet) {
        for (const std::string& warning : patchWarnings(patch, options.patch))
            warn(warning);
        if (patch.normalizeDb)
            warn(options.patch +
                 ": normalize needs the whole render before its first sample; play plays at the "
                 "patch's own level");
    }

    // 2. The default audio output at the patch's rate, fed from a queue the render fills.
    const size_t          channels = patch.channels.size();
    PlaybackQueue         queue(std::max<size_t>(static_cast<size_t>(queueSeconds * patch.sampleRate),
                                         4 * static_cast<size_t>(patch.blockSize)),
                                channels);
    platform::AudioOutput output;
    std::string           error;
    if (!output.open(static_cast<int>(channels), patch.sampleRate, queue, error))
        return fatal(exitFailure, "%s", error.c_str());

    // 3. Render on a thread of its own, at the fixed gain if the patch gives one. The audio thread
    // only copies out of the queue: the modules and every allocation stay on this one.
    GainStage         gain(channels, patch.format, patch.gainDb);
    std::atomic<bool> stop{false};
    std::thread       renderer([&] {
        // Thrown by the sink to end the render once the playback stops.
        struct Stopped {};
        try {
            render(patch, [&](const float* samples, int32_t frames) {
                if (!queue.push(gain.apply(samples, frames), frames, stop))
                    throw Stopped{};
            });
        } catch (const Stopped&) {
        }
        queue.finish();
    });

    // 4. Start once the queue is full, and play until it has played out or Ctrl-C.
    interrupted = 0;
    std::signal(SIGINT, onInterrupt);
    while (!queue.full() && !queue.drained() && !interrupted)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!interrupted && !output.start(error)) {
        stop = true;
        renderer.join();
        std::signal(SIGINT, SIG_DFL);
        return fatal(exitFailure, "%s", error.c_str());
    }
    ProgressBar progress(patch.frames, patch.sampleRate, platform::standardErrorIsTerminal());
    while (!queue.drained() && !interrupted) {
        progress.update(queue.playedFrames());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (interrupted) {
        stop = true;
        output.abort();
    } else {
        output.stop();
    }
    renderer.join();
    std::signal(SIGINT, SIG_DFL);
    progress.finish();

    // 5. What played, and what went wrong on the way.
    const int64_t played = queue.playedFrames();
    if (!options.quiet) {
        warnClipping(options.patch, patch, gain.meter());
        if (queue.underruns() > 0)
            warn(options.patch + ": the render fell behind the audio output " + std::to_string(queue.underruns()) +
                 " time" + (queue.underruns() == 1 ? "" : "s") + "; those moments played silence");
    }
    printSummary(options.patch, patch, played, gain.meter(), patch.gainDb ? "gain " + gainText(*patch.gainDb) : "",
                 interrupted ? "stopped by Ctrl-C" : "played on \"" + output.deviceName() + "\"");
    return interrupted ? exitInterrupted : exitOk;
}

}  // namespace

void addPlayCommand(CLI::App& cli, App& app)
{
    auto      options = std::make_shared<PlayOptions>();
    CLI::App* play = cli.add_subcommand("play", "Run a patch in real time on the system's audio output");
    play->footer(
        "The patch plays at its own sample_rate on the default output device, with a progress line on\n"
        "a terminal; Ctrl-C stops it (exit status 130). [output] file and format are left aside, as\n"
        "is normalize, which needs the whole render first; gain_db applies.\n"
        "\n"
        "Example:\n"
        "  modhost play examples/demo.toml");
    play->add_option("patch", options->patch, "Patch file (TOML); relative names in it are taken from its folder")
        ->required();
    play->add_flag("-q,--quiet", options->quiet, "No warnings; faults and the summary line still go to standard error");
    addModulePathOption(*play, options->modulePath);
    play->callback([options, &app] { app.status = runPlay(*options); });
}

}  // namespace modhost
