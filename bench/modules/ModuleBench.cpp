// Self-timed benchmark of the modules through their exports, built natively and for the DLLs
// under wine (where Google Benchmark is not built). One workload per run; prints one JSON line.
//
//   bench_modules equalizer SIGNAL.f32 [--instances N] [--frames N] [--repetitions R]
//   bench_modules chain|biquads SIGNAL.f32 [--frames N] [--repetitions R]
//   bench_modules player FILE.wav PITCH fwd|rev [START_ADJ] [--frames N] [--repetitions R]
//   bench_modules reads FILE.wav fwd|rev [...]          (the player's window reads alone)
//   bench_modules sndfile FILE.wav READ_FRAMES [fwd|rev] [...]    (native builds only)
//   bench_modules sizes                       (memory per instance, in this build's layout)
//
// Each repetition is one pass over the signal or file; the figure is the median pass, and every
// pass's time is listed beside it (round_seconds, in order of size). Under
// callgrind, `--toggle-collect='*measuredPass*'` counts the passes' instructions only.
#include "bench/modules/InstanceSizes.h"
#include "bench/modules/Workloads.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

#ifdef _WIN32
const char* const flavour = "win32";
#else
const char* const flavour = "linux";
#endif

struct Options {
    std::vector<std::string> words;
    int64_t                  frameLimit = 0;
    int32_t                  repetitions = 9;
    int32_t                  instances = 1;
};

int usage()
{
    std::fprintf(stderr,
                 "usage: bench_modules equalizer SIGNAL.f32 [--instances N] [--frames N] [--repetitions R]\n"
                 "       bench_modules chain|biquads SIGNAL.f32 [--frames N] [--repetitions R]\n"
                 "       bench_modules player FILE.wav PITCH fwd|rev [START_ADJ] [--frames N] [--repetitions R]\n"
                 "       bench_modules reads FILE.wav fwd|rev [--frames N] [--repetitions R]\n"
                 "       bench_modules sndfile FILE.wav READ_FRAMES [fwd|rev] [--frames N] [--repetitions R]\n"
                 "       bench_modules sizes\n");
    return 2;
}

// Paths under wine carry backslashes.
std::string jsonText(const std::string& text)
{
    std::string quoted;
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted;
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if ((word == "--frames" || word == "--repetitions" || word == "--instances") && i + 1 < argc) {
            const long long value = std::atoll(argv[++i]);
            if (value <= 0)
                return false;
            if (word == "--frames")
                options.frameLimit = value;
            else if (word == "--repetitions")
                options.repetitions = static_cast<int32_t>(value);
            else
                options.instances = static_cast<int32_t>(value);
        } else {
            options.words.push_back(word);
        }
    }
    return !options.words.empty();
}

bench::Workload makeWorkload(const Options& o)
{
    const std::vector<std::string>& w = o.words;
    const std::string&              name = w[0];
    if ((name == "equalizer" || name == "chain" || name == "biquads") && w.size() == 2)
        return name == "equalizer" ? bench::equalizerWorkload(MODULE_DIR, w[1], o.frameLimit, o.instances)
               : name == "chain"   ? bench::chainWorkload(w[1], o.frameLimit)
                                   : bench::biquadsWorkload(w[1], o.frameLimit);
    if (name == "player" && (w.size() == 4 || w.size() == 5) && (w[3] == "fwd" || w[3] == "rev"))
        return bench::playerWorkload(MODULE_DIR, w[1], std::strtof(w[2].c_str(), nullptr), w[3] == "rev",
                                     w.size() == 5 ? std::strtof(w[4].c_str(), nullptr) : 0.0f, o.frameLimit);
    if (name == "reads" && w.size() == 3 && (w[2] == "fwd" || w[2] == "rev"))
        return bench::windowReadsWorkload(w[1], w[2] == "rev", o.frameLimit);
    if (name == "sndfile" && (w.size() == 3 || (w.size() == 4 && (w[3] == "fwd" || w[3] == "rev"))) &&
        std::atoi(w[2].c_str()) > 0)
        return bench::sndfileWorkload(w[1], std::atoi(w[2].c_str()), w.size() == 4 && w[3] == "rev", o.frameLimit);
    return bench::Workload{{}, "unknown workload or wrong arguments"};
}

// Kept out of line so that callgrind can count exactly the measured passes.
__attribute__((noinline)) int64_t measuredPass(const bench::Workload& work)
{
    return work.pass();
}

}  // namespace

int main(int argc, char** argv)
{
    // 1. Read the command line.
    Options options;
    if (!parse(argc, argv, options))
        return usage();
    if (options.words[0] == "sizes" && options.words.size() == 1) {
        std::printf("%s\n", bench::instanceSizesJson(flavour).c_str());
        return 0;
    }

    // 2. Set the workload up.
    const bench::Workload work = makeWorkload(options);
    if (!work.pass) {
        std::fprintf(stderr, "bench_modules: %s\n", work.error.c_str());
        return work.error == "unknown workload or wrong arguments" ? usage() : 1;
    }

    // 3. Time the passes.
    std::vector<double> seconds;
    int64_t             frames = 0;
    for (int32_t r = 0; r < options.repetitions; ++r) {
        const auto start = std::chrono::steady_clock::now();
        frames = measuredPass(work);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];

    // 4. Tell the figure.
    std::string arguments;
    for (size_t i = 1; i < options.words.size(); ++i)
        arguments += (i > 1 ? " " : "") + options.words[i];
    std::string rounds;
    for (double s : seconds)
        rounds += (rounds.empty() ? "" : ", ") + std::to_string(s);
    std::printf(
        "{\"workload\": \"%s\", \"flavour\": \"%s\", \"arguments\": \"%s\", \"instances\": %d, "
        "\"repetitions\": %d, \"frames_per_pass\": %lld, \"median_seconds\": %.6g, \"best_seconds\": %.6g, "
        "\"round_seconds\": [%s], \"mframes_per_s\": %.4g}\n",
        options.words[0].c_str(), flavour, jsonText(arguments).c_str(), options.instances, options.repetitions,
        static_cast<long long>(frames), median, seconds.front(), rounds.c_str(),
        median > 0 ? frames / median / 1e6 : 0.0);
    return 0;
}
