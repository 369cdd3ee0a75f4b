/*
 * Builds the benchmark's workloads: a builder does its loading, designing and pin setting up front
 * and stores the repeated part in a lambda, so that a timed pass holds little but the processing
 * itself. The lambda owns what it works on through shared pointers, since the builder's locals are
 * gone by the time it runs. Faults travel as text in `error`, with `pass` left empty, and the
 * caller tells success by testing `pass`. Module workloads go through `library` and `opened`,
 * which turn exceptions into that text; the kernel, biquad and reader workloads call their code
 * directly.
 */
#include "bench/modules/Workloads.h"

#include "bandstack/SectionChainSse2.h"
#include "bench/EqualizerBands.h"
#include "host/PinDescription.h"
#include "modhost/lib/Error.h"
#include "modhost/lib/Instance.h"
#include "modhost/lib/ModuleLibrary.h"
#include "tapedeck/FilePlayerModule.h"
#include "tapedeck/WaveFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#if BENCH_WITH_SNDFILE
#include <sndfile.h>
#endif

namespace bench {
namespace {

// The rate handed to the module instances; it comes from benchbands, where the band designs come
// from too.
constexpr float   rate = benchbands::sampleRate;
constexpr int32_t block = 256;
constexpr int32_t refillFrames = 1023;  // frames a window refill reads when play runs on

using benchbands::bands;
using benchbands::designChain;

// Loads the raw floats and cuts them to whole blocks, which lets the passes step by `block`
// without a tail case. On failure `error` is set and the returned vector must not be played.
std::shared_ptr<std::vector<float>> readSignal(const std::string& path, int64_t frameLimit, std::string& error)
{
    // Opening at the end makes tellg give the file's size. A file that does not open counts as 0
    // bytes, and its stream stays failed for the test below.
    std::ifstream        file(path, std::ios::binary | std::ios::ate);
    const std::streamoff bytes = file ? static_cast<std::streamoff>(file.tellg()) : 0;
    // The division drops trailing bytes that do not make up a whole float.
    auto                 samples = std::make_shared<std::vector<float>>(static_cast<size_t>(bytes) / sizeof(float));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(samples->data()), static_cast<std::streamsize>(samples->size() * sizeof(float)));
    // Less than one block is refused as well, since rounding down would leave an empty signal.
    if (!file || samples->size() < size_t(block))
        error = "cannot read the signal " + path;
    // 1000 samples give 3 whole blocks, 768.
    const size_t whole = samples->size() / block * block;
    // The limit is rounded up to whole blocks, then capped by the signal: a limit of 300 gives
    // (300 + 255) / 256 * 256 = 512 samples.
    samples->resize(frameLimit > 0 ? std::min(whole, size_t(frameLimit + block - 1) / block * block) : whole);
    return samples;
}

// A module library loaded once and kept for the life of the process.
const modhost::ModuleLibrary* library(const std::string& name, const std::string& moduleDir, std::string& error)
{
    // The libraries sit behind unique_ptr so that the raw pointers handed out stay valid when the
    // vector grows.
    static std::vector<std::pair<std::string, std::unique_ptr<modhost::ModuleLibrary>>> loaded;
    for (const auto& entry : loaded)
        if (entry.first == name)
            return entry.second.get();
    auto fresh = std::make_unique<modhost::ModuleLibrary>();
    try {
        fresh->load(modhost::moduleLibraryPath(name, moduleDir));
    } catch (const modhost::Error& e) {
        error = e.what();
        return nullptr;
    }
    // Stored after a successful load, so a failed name leaves no entry and would be tried again on
    // the next call.
    loaded.emplace_back(name, std::move(fresh));
    return loaded.back().second.get();
}

// An opened instance, or null with `error` set: a workload reports its faults as text.
std::shared_ptr<modhost::Instance> opened(const modhost::ModuleLibrary&   library,
                                          const modhost::InstanceOptions& options, std::string& error)
{
    try {
        std::shared_ptr<modhost::Instance> instance = modhost::Instance::create(library, options);
        instance->open();
        return instance;
    } catch (const modhost::Error& e) {
        error = e.what();
        return nullptr;
    }
}

}  // namespace

// Opens the instances side by side and runs them block by block in turn, so that with many of them
// each block meets an instance whose memory was last used a round earlier.
Workload equalizerWorkload(const std::string& moduleDir, const std::string& signalFile, int64_t frameLimit,
                           int32_t instances)
{
    Workload                      work;
    const auto                    signal = readSignal(signalFile, frameLimit, work.error);
    const modhost::ModuleLibrary* bandstack = library("bandstack", moduleDir, work.error);
    // Either step may have failed; both are tested here before the library is used.
    if (!work.error.empty() || bandstack == nullptr)
        return work;
    modhost::InstanceOptions options;
    options.sampleRate = rate;
    options.blockSize = block;
    auto equalizers = std::make_shared<std::vector<std::shared_ptr<modhost::Instance>>>();
    for (int32_t i = 0; i < instances; ++i) {
        std::shared_ptr<modhost::Instance> eq = opened(*bandstack, options, work.error);
        // Leaving with `pass` unset reports the failure; the instances opened so far close with
        // the vector that holds them.
        if (!eq)
            return work;
        benchbands::setBandPins(*eq, block);
        equalizers->push_back(std::move(eq));
    }
    work.pass = [equalizers, signal] {
        for (size_t at = 0; at < signal->size(); at += block) {
            for (const auto& eq : *equalizers) {
                // The input is copied afresh for each instance because each reads from its own pin
                // buffer. The copy is part of the measured time.
                std::copy(signal->begin() + at, signal->begin() + at + block, eq->buffer(0));
                eq->process(0, block);
            }
        }
        // Two instances over 25600 samples count as 51200.
        return static_cast<int64_t>(signal->size() * equalizers->size());
    };
    return work;
}

Workload chainWorkload(const std::string& signalFile, int64_t frameLimit)
{
    Workload   work;
    const auto signal = readSignal(signalFile, frameLimit, work.error);
    if (!work.error.empty())
        return work;
    // Gives the array a type that make_shared can hold, so that the lambda can share ownership of
    // it.
    struct Chain {
        bandstack::BiquadSection sections[bandstack::chainLength];
    };
    auto chain = std::make_shared<Chain>();
    // Designed once, outside the pass; what the kernel keeps in the sections carries over from
    // pass to pass.
    designChain(chain->sections);
    // One block long and overwritten by each call, so the output stays in the same small piece of
    // memory.
    auto output = std::make_shared<std::vector<float>>(block);
    work.pass = [chain, signal, output] {
        for (size_t at = 0; at < signal->size(); at += block)
            bandstack::runChainSse2(chain->sections, signal->data() + at, output->data(), block);
        return static_cast<int64_t>(signal->size());
    };
    return work;
}

Workload biquadsWorkload(const std::string& signalFile, int64_t frameLimit)
{
    Workload   work;
    const auto signal = readSignal(signalFile, frameLimit, work.error);
    if (!work.error.empty())
        return work;
    // Lives as long as the pass and is not reset between passes, like the chain it is compared
    // with.
    auto biquads = std::make_shared<benchbands::ReferenceBiquads>();
    auto output = std::make_shared<std::vector<float>>(block);
    work.pass = [biquads, signal, output] {
        for (size_t at = 0; at < signal->size(); at += block)
            biquads->run(signal->data() + at, output->data(), block);
        return static_cast<int64_t>(signal->size());
    };
    return work;
}

// Sets the player up through its pins, then works out from the wave file how many output samples
// one pass needs and how many file frames that stands for.
Workload playerWorkload(const std::string& moduleDir, const std::string& waveFile, float pitch, bool reverse,
                        float startAdj, int64_t frameLimit)
{
    using Pin = tapedeck::FilePlayerModule::Pin;
    Workload                      work;
    const modhost::ModuleLibrary* tapedeck = library("tapedeck", moduleDir, work.error);
    if (tapedeck == nullptr)
        return work;
    modhost::InstanceOptions options;
    options.sampleRate = rate;
    options.blockSize = block;
    std::shared_ptr<modhost::Instance> player = opened(*tapedeck, options, work.error);
    if (!player)
        return work;
    player->setEnum(Pin::pinRepeat, 0);
    player->setEnum(Pin::pinDirection, reverse ? 1 : 0);
    player->setText(Pin::pinWaveFile, waveFile);
    player->announce(Pin::pinGate, 2);
    // The control pins hold constant values, so their buffers are filled once here; the pass
    // writes to the rewind pin alone.
    std::fill(player->buffer(Pin::pinGate), player->buffer(Pin::pinGate) + block, 1.0f);
    std::fill(player->buffer(Pin::pinStartAdj), player->buffer(Pin::pinStartAdj) + block, startAdj);
    std::fill(player->buffer(Pin::pinEndAdj), player->buffer(Pin::pinEndAdj) + block, 1.0f);
    std::fill(player->buffer(Pin::pinPitch), player->buffer(Pin::pinPitch) + block, pitch);

    // A reader of the benchmark's own, used to learn the frame count that the pass length is
    // derived from.
    tapedeck::WaveFile reader;
    const int64_t frames = reader.parse(waveFile.c_str()) == tapedeck::WaveFile::parseUsable ? reader.countFrames() : 0;
    if (frames < 2) {
        work.error = "no frames to play in " + waveFile;
        return work;
    }
    // One octave per volt, with 5 V as normal speed: at 10 V a unit, pitch 0.5 gives 2^0 = 1 and
    // pitch 0.6 gives 2^1 = 2 file frames per output sample.
    const double  speed = std::pow(2.0, host::voltsPerSignalUnit * pitch - 5.0);
    const double  span = (frames - 1) * (1.0 - static_cast<double>(startAdj));  // frames from Start Adj to the last
    // With 1001 frames, Start Adj 0.25 and speed 2, the span is 1000 * 0.75 = 750 frames and takes
    // 375 samples.
    const int64_t samples = static_cast<int64_t>(std::ceil(span / speed));
    // The limit is given in file frames and turned into output samples: 100 frames at speed 2 are
    // 50 samples.
    const int64_t limit =
        frameLimit > 0 ? std::min(samples, static_cast<int64_t>(std::ceil(frameLimit / speed))) : samples;
    // One more than the span, because the frames at both ends are played: 751 in the example
    // above.
    const int64_t played = static_cast<int64_t>(std::ceil(span)) + 1;
    work.pass = [player, limit, played, samples] {
        float* const rewindIn = player->buffer(Pin::pinRewind);
        // A pulse on the first sample of the first block sends the player back to its start, so
        // that each repetition plays the same stretch. It is cleared after that block, or later
        // blocks would rewind again.
        rewindIn[0] = 1.0f;
        for (int64_t done = 0; done < limit; done += block) {
            player->process(0, block);
            rewindIn[0] = 0.0f;
        }
        // A shortened pass counts its share: 751 * 50 / 375 gives 100 frames. Testing for the full
        // length first also avoids dividing by zero when the span is empty.
        return limit == samples ? played : static_cast<int64_t>(double(played) * limit / samples);
    };
    return work;
}

Workload windowReadsWorkload(const std::string& waveFile, bool reverse, int64_t frameLimit)
{
    Workload      work;
    auto          reader = std::make_shared<tapedeck::WaveFile>();
    const int32_t frames =
        reader->parse(waveFile.c_str()) == tapedeck::WaveFile::parseUsable ? reader->countFrames() : 0;
    if (frames < 2) {
        work.error = "no frames to read in " + waveFile;
        return work;
    }
    // Taking the minimum in 64 bits first makes the result fit an int32_t, however large the
    // limit.
    const int32_t limit = frameLimit > 0 ? static_cast<int32_t>(std::min<int64_t>(frames, frameLimit)) : frames;
    auto          left = std::make_shared<std::vector<float>>(refillFrames);
    auto          right = std::make_shared<std::vector<float>>(refillFrames);
    work.pass = [reader, left, right, frames, limit, reverse] {
        int64_t total = 0;
        for (int32_t done = 0; done < limit; done += refillFrames) {
            // The last window is cut to what is left. The limit itself does not shorten a window,
            // so a pass may read past it to the window's end.
            const int32_t count = std::min(refillFrames, frames - done);
            // In reverse, 3000 frames are read from 1977, then 954, then 0, the last time with 954
            // frames.
            reader->seekFrame(reverse ? frames - done - count : done + 1);
            // A negative result adds nothing to the count.
            total += std::max(0, reader->readFrames(left->data(), right->data(), count));
        }
        return total;
    };
    return work;
}

#if BENCH_WITH_SNDFILE
Workload sndfileWorkload(const std::string& waveFile, int32_t readFrames, bool reverse, int64_t frameLimit)
{
    Workload                 work;
    // libsndfile wants the format field zero when it opens a file for reading.
    SF_INFO                  info = {};
    // A shared_ptr calls a custom deleter even for a null pointer, hence the test before sf_close.
    std::shared_ptr<SNDFILE> file(sf_open(waveFile.c_str(), SFM_READ, &info), [](SNDFILE* f) {
        if (f != nullptr)
            sf_close(f);
    });
    if (!file) {
        work.error = "libsndfile cannot open " + waveFile;
        return work;
    }
    // sf_readf_float counts in frames but writes one float per channel, so the buffer needs room
    // for both factors.
    auto       interleaved = std::make_shared<std::vector<float>>(size_t(info.channels) * size_t(readFrames));
    const auto frames = static_cast<sf_count_t>(info.frames);
    work.pass = [file, interleaved, readFrames, reverse, frames, frameLimit] {
        int64_t total = 0;
        if (reverse) {
            for (sf_count_t end = frames; end > 0 && (frameLimit <= 0 || total < frameLimit); end -= readFrames) {
                // 1000 frames in reads of 400 start at 600, 200 and 0, the last read being 200
                // frames long.
                const sf_count_t start = std::max<sf_count_t>(0, end - readFrames);
                sf_seek(file.get(), start, SEEK_SET);
                total += std::max<sf_count_t>(0, sf_readf_float(file.get(), interleaved->data(), end - start));
            }
            return total;
        }
        // The handle is shared by the passes; without this a second pass would start at the end of
        // the file and read nothing.
        sf_seek(file.get(), 0, SEEK_SET);
        sf_count_t got;
        // The limit is tested before a read, so the pass ends with the read that reaches it: a
        // limit of 1000 in reads of 400 counts 1200.
        while ((frameLimit <= 0 || total < frameLimit) &&
               (got = sf_readf_float(file.get(), interleaved->data(), readFrames)) > 0)
            total += got;
        return total;
    };
    return work;
}
#else
// Keeps the same signature in builds without libsndfile, so that callers need no condition; the
// empty pass makes them print the text.
Workload sndfileWorkload(const std::string&, int32_t, bool, int64_t)
{
    return Workload{{}, "libsndfile is not part of this build"};
}
#endif

}  // namespace bench
