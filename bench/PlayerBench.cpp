// The file player streaming a 60 s, 44.1 kHz stereo 16-bit file through its exports in
// 256-sample blocks, the whole engine per sample, beside libsndfile's sf_readf_float of the
// same file in the same run, in reads of 256, 1024, 4096 and 16384 frames. Speeds: 5 V forward
// and reverse (the recorded speed) and 6.25 V forward (about 2.38 times). Ends with the ratio
// libsndfile time / player time for the same file frames (above 1.0: the player is faster),
// against libsndfile at its fastest read size, from the medians of repeated runs.
#include "bench/NoiseWave.h"
#include "bench/RatioReporter.h"
#include "bench/TapedeckLibrary.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include "host/PinDescription.h"
#include "modhost/lib/Error.h"
#include "modhost/lib/Instance.h"
#include "tapedeck/FilePlayerModule.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int rate = 44100;
constexpr int seconds = 60;
constexpr int frames = rate * seconds;
constexpr int block = 256;

using Pin = tapedeck::FilePlayerModule::Pin;

std::string filePath()
{
    return std::string(BENCH_FILE_DIR) + "/bench-player.wav";
}

// One pass over the whole file per iteration, rewound at its start: forward from the first
// frame, reverse from the last.
void playerStream(benchmark::State& state)
{
    const float                   pitch = static_cast<float>(state.range(0)) / 1000.0f;  // in host units, 1.0 = 10 V
    const bool                    reverse = state.range(1) != 0;
    const modhost::ModuleLibrary* library = benchpins::tapedeckLibrary(state);
    if (!library)
        return;
    modhost::InstanceOptions options;
    options.blockSize = block;
    std::unique_ptr<modhost::Instance> instance;
    try {
        instance = modhost::Instance::create(*library, options);
    } catch (const modhost::Error& e) {
        state.SkipWithError(e.what());
        return;
    }
    instance->open();
    instance->setEnum(Pin::pinRepeat, 0);
    instance->setEnum(Pin::pinDirection, reverse ? 1 : 0);
    instance->setText(Pin::pinWaveFile, filePath());
    instance->announce(Pin::pinGate, 2);
    for (int32_t i = 0; i < block; ++i) {
        instance->buffer(Pin::pinGate)[i] = 1.0f;
        instance->buffer(Pin::pinEndAdj)[i] = 1.0f;
        instance->buffer(Pin::pinPitch)[i] = pitch;
    }
    const double       speed = std::pow(2.0, host::voltsPerSignalUnit * pitch - 5.0);
    const int64_t      samples = static_cast<int64_t>(std::ceil((frames - 1) / speed));
    float* const       rewind = instance->buffer(Pin::pinRewind);
    const float* const out = instance->buffer(Pin::pinOutputL);

    for (auto _ : state) {
        rewind[0] = 1.0f;
        for (int64_t done = 0; done < samples; done += block) {
            instance->process(0, block);
            rewind[0] = 0.0f;
        }
        benchmark::DoNotOptimize(out[block - 1]);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(frames));
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(samples) * state.iterations(), benchmark::Counter::kIsRate);
}

// Args: frames per sf_readf_float call.
void libsndfileStream(benchmark::State& state)
{
    const int64_t reads = state.range(0);
    SF_INFO       info = {};
    SNDFILE*      file = sf_open(filePath().c_str(), SFM_READ, &info);
    if (file == nullptr) {
        state.SkipWithError("sf_open failed");
        return;
    }
    std::vector<float> interleaved(static_cast<size_t>(2 * reads));
    int64_t            total = 0;
    for (auto _ : state) {
        sf_seek(file, 0, SEEK_SET);
        sf_count_t got;
        while ((got = sf_readf_float(file, interleaved.data(), reads)) > 0)
            total += got;
        benchmark::DoNotOptimize(interleaved.data());
    }
    state.SetItemsProcessed(total);
    sf_close(file);
}

// Args: Pitch in thousandths of 10 V, reverse.
BENCHMARK(playerStream)
    ->Args({500, 0})
    ->Args({500, 1})
    ->Args({625, 0})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->DisplayAggregatesOnly(true);
BENCHMARK(libsndfileStream)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(16384)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->DisplayAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    if (!benchpins::writeNoiseWave(filePath(), rate, frames)) {
        std::fprintf(stderr, "cannot write the benchmark file in %s\n", BENCH_FILE_DIR);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::string peer;
    for (const char* reads : {"256", "1024", "4096", "16384"}) {
        const std::string name = std::string("libsndfileStream/") + reads;
        if (reporter.times.count(name) && (peer.empty() || reporter.times[name] < reporter.times[peer]))
            peer = name;
    }
    const char* const cases[][2] = {{"500/0", "5 V forward"}, {"500/1", "5 V reverse"}, {"625/0", "6.25 V forward"}};
    if (!peer.empty()) {
        for (const auto& c : cases) {
            const std::string ours = std::string("playerStream/") + c[0];
            if (reporter.times.count(ours))
                std::printf("%s: libsndfile (%s-frame reads) / player time ratio %.2f\n", c[1],
                            peer.substr(peer.find('/') + 1).c_str(), reporter.times[peer] / reporter.times[ours]);
        }
    }
    benchmark::Shutdown();
    std::remove(filePath().c_str());
    return 0;
}
