// Streaming a 60 s, 44.1 kHz stereo file in 1024-frame reads with WaveFile::readFrames, beside
// libsndfile's sf_readf_float on the same file in the same run. The files are written first, so
// the page cache is warm. Ends with the ratio libsndfile time / WaveFile time per sample width
// (above 1.0: WaveFile is faster), from the medians of repeated runs.
#include "bench/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tapedeck/WaveFile.h"

namespace {

constexpr int rate = 44100;
constexpr int seconds = 60;
constexpr int frames = rate * seconds;
// The last write is shorter than a window: 44100 * 60 = 2646000 frames make 2583 windows of 1024
// and 1008 frames over.
constexpr int window = 1024;

std::string filePath(int bits)
{
    return std::string(BENCH_FILE_DIR) + "/bench-" + std::to_string(bits) + ".wav";
}

// Both widths get the same sample sequence, because state restarts at 1 in each call; only the
// number of top bits kept per sample differs. False means the file could not be opened for
// writing.
bool writeFile(int bits)
{
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | (bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
    SNDFILE* file = sf_open(filePath(bits).c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    std::vector<int> block(2 * window);
    uint32_t         state = 1;
    for (int done = 0; done < frames; done += window) {
        for (int& s : block) {
            // Unsigned arithmetic wraps modulo 2^32, so the values use the whole int range that
            // sf_writef_int takes as full scale. The first one is 1664525 + 1013904223 =
            // 1015568748.
            state = state * 1664525u + 1013904223u;
            s = static_cast<int>(state);
        }
        const int n = frames - done < window ? frames - done : window;
        sf_writef_int(file, block.data(), n);
    }
    sf_close(file);
    return true;
}

// Parsing stays outside the timed loop, so an iteration costs one seek and the reads up to the
// end. A failed parse leaves no median, and main then prints no ratio for that width.
void waveFileStream(benchmark::State& state)
{
    const int          bits = static_cast<int>(state.range(0));
    tapedeck::WaveFile wave;
    if (wave.parse(filePath(bits).c_str()) != 0) {
        state.SkipWithError("parse failed");
        return;
    }
    std::vector<float> left(window), right(window);
    int64_t            total = 0;
    for (auto _ : state) {
        // The previous iteration stopped at the end of the file; without this seek the next one
        // would have nothing to read.
        wave.seekFrame(0);
        int32_t got;
        while ((got = wave.readFrames(left.data(), right.data(), window)) > 0)
            total += got;
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    // The total runs over all iterations, as SetItemsProcessed expects, and is not a per-pass
    // figure.
    state.SetItemsProcessed(total);
}

void libsndfileStream(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    // libsndfile wants the format field zero when it opens a file for reading, and fills the
    // structure itself.
    SF_INFO   info = {};
    SNDFILE*  file = sf_open(filePath(bits).c_str(), SFM_READ, &info);
    if (file == nullptr) {
        state.SkipWithError("sf_open failed");
        return;
    }
    std::vector<float> interleaved(2 * window);
    int64_t            total = 0;
    for (auto _ : state) {
        sf_seek(file, 0, SEEK_SET);
        sf_count_t got;
        while ((got = sf_readf_float(file, interleaved.data(), window)) > 0)
            total += got;
        benchmark::DoNotOptimize(interleaved.data());
    }
    state.SetItemsProcessed(total);
    sf_close(file);
}

// Medians of several runs: the machine may be busy with other work meanwhile.
BENCHMARK(waveFileStream)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond)->Repetitions(7)->DisplayAggregatesOnly(true);
// Arguments and repetitions must match those of waveFileStream, since main pairs the medians by
// name, such as waveFileStream/16 with libsndfileStream/16.
BENCHMARK(libsndfileStream)
    ->Arg(16)
    ->Arg(24)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->DisplayAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    if (!writeFile(16) || !writeFile(24)) {
        std::fprintf(stderr, "cannot write the benchmark files in %s\n", BENCH_FILE_DIR);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* bits : {"16", "24"}) {
        const std::string ours = std::string("waveFileStream/") + bits;
        const std::string theirs = std::string("libsndfileStream/") + bits;
        // A benchmark filter or a skipped run can leave a name out; operator[] would then insert a
        // time of 0 and spoil the ratio.
        if (reporter.times.count(ours) && reporter.times.count(theirs))
            std::printf("%s-bit stereo: libsndfile / WaveFile time ratio %.2f\n", bits,
                        reporter.times[theirs] / reporter.times[ours]);
    }
    benchmark::Shutdown();
    std::remove(filePath(16).c_str());
    std::remove(filePath(24).c_str());
    return 0;
}
