#include "modhost/cli/PlayCommand.h"

#include "modhost/cli/App.h"
#include "modhost/cli/PatchWarnings.h"
#include "modhost/cli/RenderCommand.h"
#include "modhost/cli/RenderReport.h"
#include "modhost/lib/ModuleSearchPath.h"
#include "modhost/output/GainStage.h"
#include "modhost/output/ProgressBar.h"
#include "modhost/patch/PatchBinding.h"
#include "modhost/patch/PatchFile.h"
#include "modhost/play/PlaybackQueue.h"
#include "modhost/play/RateConverter.h"
#include "modhost/render/Renderer.h"
#include "platform/AudioOutput.h"
#include "platform/StandardStreams.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

namespace modhost {

namespace {

struct PlayOptions {
    std::string              patch;
    std::string              device;  // empty: the system's default output
    bool                     listDevices = false;
    bool                     quiet = false;
    std::vector<std::string> overrides;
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

// "system  (JACK Audio Connection Kit, 2 channels, 48000 Hz)", the default output marked.
std::string deviceLine(const platform::AudioDevice& device)
{
    char details[160];
    std::snprintf(details, sizeof details, "  (%s, %d channel%s, %.0f Hz%s)", device.system.c_str(), device.channels,
                  device.channels == 1 ? "" : "s", device.sampleRate, device.isDefault ? ", the default" : "");
    return device.name + details;
}

int listDevices(platform::AudioOutput& output)
{
    std::vector<platform::AudioDevice> devices;
    std::string                        error;
    if (!output.devices(devices, error))
        return fatal(exitFailure, "%s", error.c_str());
    for (const platform::AudioDevice& device : devices)
        std::printf("%s\n", deviceLine(device).c_str());
    return exitOk;
}

// The output `name` names, the default output when it is empty; null when there is none.
const platform::AudioDevice* findDevice(const std::vector<platform::AudioDevice>& devices, const std::string& name)
{
    const auto found = std::find_if(devices.begin(), devices.end(), [&](const platform::AudioDevice& device) {
        return name.empty() ? device.isDefault : device.name == name;
    });
    return found == devices.end() ? nullptr : &*found;
}

// A name --device does not know is a typo until shown otherwise: the names it does know, in one line.
int unknownDevice(const std::vector<platform::AudioDevice>& devices, const std::string& name)
{
    std::string names;
    for (const platform::AudioDevice& device : devices)
        names += (names.empty() ? "\"" : ", \"") + device.name + "\"";
    return fatal(exitBadInput, "no audio output is named \"%s\"; the outputs are %s (see play --list-devices)",
                 name.c_str(), names.empty() ? "none" : names.c_str());
}

// An output with a clock asks for frames at its rate, ahead by its buffer at most; one without (a
// null device) asks as fast as it is answered, and there a render that cannot keep up is no fault.
bool keptTime(int64_t askedFrames, double sampleRate, double seconds)
{
    return static_cast<double>(askedFrames) <= (1.5 * seconds + 1.0) * sampleRate;
}

int runPlay(const PlayOptions& options)
{
    platform::AudioOutput output;
    if (options.listDevices)
        return listDevices(output);
    if (options.patch.empty())
        throw CLI::RequiredError("patch");

    // 1. Read the patch and check it against its modules.
    BoundPatch patch;
    try {
        patch = bindPatch(loadPatchFile(options.patch, options.overrides),
                          ModuleSearchPath::standard(options.modulePath));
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

    // 2. The audio output, at the patch's rate if it takes it and at its own otherwise, fed from a
    // queue the render fills.
    std::vector<platform::AudioDevice> devices;
    std::string                        error;
    if (!output.devices(devices, error))
        return fatal(exitFailure, "%s", error.c_str());
    const platform::AudioDevice* device = findDevice(devices, options.device);
    if (!device && !options.device.empty())
        return unknownDevice(devices, options.device);
    // The output plays at the patch's rate or at its own.
    const double  fastestRate = std::max(patch.sampleRate, device ? device->sampleRate : 0.0);
    const size_t  channels = patch.channels.size();
    PlaybackQueue queue(std::max<size_t>(static_cast<size_t>(queueSeconds * fastestRate),
                                         4 * static_cast<size_t>(patch.blockSize)),
                        channels);
    if (!output.open(options.device, static_cast<int>(channels), patch.sampleRate, queue, error))
        return fatal(exitFailure, "%s", error.c_str());
    const double                 outputRate = output.sampleRate();
    std::optional<RateConverter> converter;
    if (outputRate != patch.sampleRate) {
        try {
            converter.emplace(patch.sampleRate, outputRate, channels);
        } catch (const Error& e) {
            return fatal(e);
        }
        if (!options.quiet)
            std::fprintf(stderr, "modhost: playing at %.0f Hz, resampled from %.0f Hz\n", outputRate,
                         patch.sampleRate);
    }

    // 3. Render on a thread of its own, at the fixed gain if the patch gives one, and convert the
    // rendered blocks to the output's rate there. The audio thread only copies out of the queue:
    // the modules and every allocation stay on this one.
    GainStage         gain(channels, patch.format, patch.gainDb);
    std::atomic<bool> stop{false};
    std::thread       renderer([&] {
        // Thrown by the sink to end the render once the playback stops.
        struct Stopped {};
        const auto queueUp = [&](const float* samples, size_t frames) {
            if (!queue.push(samples, static_cast<int32_t>(frames), stop))
                throw Stopped{};
        };
        const auto queueConverted = [&](const std::vector<float>& converted) {
            queueUp(converted.data(), converted.size() / channels);
        };
        try {
            render(patch, [&](const float* samples, int32_t frames) {
                const float* scaled = gain.apply(samples, frames);
                if (converter)
                    queueConverted(converter->convert(scaled, static_cast<size_t>(frames)));
                else
                    queueUp(scaled, static_cast<size_t>(frames));
            });
            if (converter)
                queueConverted(converter->finish());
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
    // Frames played count at the output's rate; the patch's own are shown.
    const auto  patchFrames = [&](int64_t frames) {
        return static_cast<int64_t>(std::llround(static_cast<double>(frames) * patch.sampleRate / outputRate));
    };
    const auto  started = std::chrono::steady_clock::now();
    ProgressBar progress(patch.frames, patch.sampleRate, platform::standardErrorIsTerminal());
    while (!queue.drained() && !interrupted) {
        progress.update(patchFrames(queue.playedFrames()));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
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
    const int64_t played = patchFrames(queue.playedFrames());
    if (!options.quiet) {
        warnClipping(options.patch, patch, gain.meter());
        if (queue.underruns() > 0 && keptTime(queue.askedFrames(), outputRate, seconds))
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
        "The patch renders at its own sample_rate and plays on the default output device, or on the one\n"
        "--device names, with a progress line on a terminal; Ctrl-C stops it (exit status 130). An\n"
        "output that runs at another rate (a sound server, most USB devices run at 48000 Hz) gets the\n"
        "render converted to its rate by a high-quality resampler, and a line says so. [output] file\n"
        "and format are left aside, as is normalize, which needs the whole render first; gain_db\n"
        "applies.\n"
        "\n"
        "Examples:\n"
        "  modhost play examples/demo.toml\n"
        "  modhost play --list-devices\n"
        "  modhost play --device system examples/demo.toml");
    play->add_option("patch", options->patch, "Patch file (TOML); relative names in it are taken from its folder");
    play->add_option("--device", options->device, "Play on the output of this name (see --list-devices)")
        ->option_text("NAME");
    play->add_flag("--list-devices", options->listDevices,
                   "List the outputs, one a line: name, sound system, channels, own rate");
    play->add_flag("-q,--quiet", options->quiet, "No warnings; faults and the summary line still go to standard error");
    addOverrideOption(*play, options->overrides);
    addModulePathOption(*play, options->modulePath);
    play->callback([options, &app] { app.status = runPlay(*options); });
}

}  // namespace modhost
