// The equalizer's processing rate in Msamples/s, over 256-sample blocks with all five bands active,
// on pink noise, beside the SSE2 kernel and the plain chain alone and a minimal loop of five
// biquads; and dense automation at small and large blocks. sox's chain, the peer, is timed in
// rounds by scripts/bench.sh beside the self-timed bench_modules.
#include "bandstack/SectionChainSse2.h"
#include "bench/EqualizerBands.h"
#include "host/HostCallback.h"
#include "modhost/lib/Error.h"
#include "modhost/lib/Instance.h"
#include "modhost/lib/ModuleLibrary.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float   rate = benchbands::sampleRate;
constexpr int32_t block = 256;
constexpr double  seconds = 20.0;

using benchbands::designChain;

const std::string& signalPath()
{
    static const std::string path = std::string(BENCH_FILE_DIR) + "/equalizer-pink.f32";
    return path;
}

// The pink noise the peer is timed on (bench/table.py's SIGNALS["pink"]).
const std::vector<float>& pinkNoise()
{
    static const std::vector<float> signal = [] {
        const std::string command = "sox -V1 -n -r 44100 -c 1 -t f32 '" + signalPath() + "' synth " +
                                    std::to_string(seconds) + " pinknoise vol 0.1";
        std::vector<float> samples(size_t(seconds * rate));
        if (std::system(command.c_str()) == 0) {
            std::ifstream file(signalPath(), std::ios::binary);
            file.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
        }
        return samples;
    }();
    return signal;
}

void reportRate(benchmark::State& state)
{
    state.counters["Msamples"] =
        benchmark::Counter(double(state.iterations()) * block / 1e6, benchmark::Counter::kIsRate);
}

// An opened equalizer with the bands on its pins, for blocks of up to `size` samples; null, with
// the benchmark skipped, when the module cannot be loaded or made.
std::unique_ptr<modhost::Instance> openedEqualizer(benchmark::State& state, modhost::ModuleLibrary& library,
                                                   int32_t size)
{
    modhost::InstanceOptions options;
    options.sampleRate = rate;
    options.blockSize = size;
    std::unique_ptr<modhost::Instance> eq;
    try {
        library.load(modhost::moduleLibraryPath("bandstack", MODULE_DIR));
        eq = modhost::Instance::create(library, options);
    } catch (const modhost::Error& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
    eq->open();
    benchbands::setBandPins(*eq, size);
    return eq;
}

// The module through its entry and the host library, one process call per block.
void EqualizerModule(benchmark::State& state)
{
    modhost::ModuleLibrary library;
    auto                   eq = openedEqualizer(state, library, block);
    if (!eq)
        return;
    const std::vector<float>& signal = pinkNoise();
    size_t                    at = 0;
    for (auto _ : state) {
        std::copy(signal.begin() + at, signal.begin() + at + block, eq->buffer(0));
        eq->process(0, block);
        benchmark::DoNotOptimize(eq->buffer(16)[block - 1]);
        at = at + 2 * block > signal.size() ? 0 : at + block;
    }
    reportRate(state);
}

// Dense automation: a pin update on every sample, sent for each block before the block is
// processed, as a host sends automation. Each event splits the block, so the time per event is
// the queue's, the event's and a one-sample call's; it must not grow with the block.
void DenseAutomation(benchmark::State& state)
{
    const int32_t          size = int32_t(state.range(0));
    modhost::ModuleLibrary library;
    auto                   eq = openedEqualizer(state, library, size);
    if (!eq)
        return;
    const std::vector<float>& signal = pinkNoise();
    std::copy(signal.begin(), signal.begin() + size, eq->buffer(0));
    const int32_t lowGainPin = 3;
    for (auto _ : state) {
        const uint32_t now = eq->sampleClock();
        for (int32_t n = 0; n < size; ++n)
            eq->announceAt(lowGainPin, host::pinStatusRunning, 0, now + uint32_t(n));
        eq->process(0, size);
    }
    state.counters["Mevents"] =
        benchmark::Counter(double(state.iterations()) * size / 1e6, benchmark::Counter::kIsRate);
}

template <void (*run)(bandstack::BiquadSection (&)[bandstack::chainLength], const float*, float*, int32_t)>
void Chain(benchmark::State& state)
{
    bandstack::BiquadSection chain[bandstack::chainLength];
    designChain(chain);
    const std::vector<float>& signal = pinkNoise();
    std::vector<float>        output(block);
    size_t                    at = 0;
    for (auto _ : state) {
        run(chain, signal.data() + at, output.data(), block);
        benchmark::DoNotOptimize(output[block - 1]);
        at = at + 2 * block > signal.size() ? 0 : at + block;
    }
    reportRate(state);
}

// The minimal loop of five biquads.
void ReferenceBiquads(benchmark::State& state)
{
    benchbands::ReferenceBiquads biquads;
    const std::vector<float>&    signal = pinkNoise();
    std::vector<float>           output(block);
    size_t                       at = 0;
    for (auto _ : state) {
        biquads.run(signal.data() + at, output.data(), block);
        benchmark::DoNotOptimize(output[block - 1]);
        at = at + 2 * block > signal.size() ? 0 : at + block;
    }
    reportRate(state);
}

BENCHMARK(EqualizerModule);
BENCHMARK(Chain<bandstack::runChainSse2>)->Name("Sse2Chain");
BENCHMARK(Chain<bandstack::runChain>)->Name("PlainChain");
BENCHMARK(ReferenceBiquads);
BENCHMARK(DenseAutomation)->Arg(256)->Arg(65536);

}  // namespace

BENCHMARK_MAIN();
