// The work the self-timed benchmark measures: each workload is set up once, then `pass` runs one
// pass over its signal or file and tells how many frames it handled. The same code is built
// natively and for the DLLs under wine, so both flavours measure the same thing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace bench {

struct Workload {
    std::function<int64_t()> pass;   // frames handled in one pass
    std::string              error;  // set when the workload could not be made
};

// `instances` equalizers through their exports, 256-sample blocks in turn (each instance its block,
// then the next block), all five bands active, on raw float samples from `signalFile`; at most
// `frameLimit` samples per pass (0: the whole signal). Counts the samples of all instances.
Workload equalizerWorkload(const std::string& moduleDir, const std::string& signalFile, int64_t frameLimit,
                           int32_t instances);

// The equalizer's SSE2 kernel called directly, and the least a loop of five biquads does.
Workload chainWorkload(const std::string& signalFile, int64_t frameLimit);
Workload biquadsWorkload(const std::string& signalFile, int64_t frameLimit);

// The player through its exports, 256-sample blocks, Repeat Off, at `pitch` (1.0 = 10 V) over the
// file from Start Adj `startAdj` (host units, 0 the first frame) to the last frame, forward, or
// back from the last frame to Start Adj, reverse. Counts file frames.
Workload playerWorkload(const std::string& moduleDir, const std::string& waveFile, float pitch, bool reverse,
                        float startAdj, int64_t frameLimit);

// The reads the player makes of its file over the same pass, without the engine: WaveFile
// positioned and read in windows of 1023 frames, as the window's refills do at the recorded
// speed. No pass of the player can be faster than its reads. Counts file frames.
Workload windowReadsWorkload(const std::string& waveFile, bool reverse, int64_t frameLimit);

// libsndfile's sf_readf_float over the same file in `readFrames`-frame reads (native builds only):
// from the start on, or, reverse, from the end back, positioned before every read as reverse play
// positions its windows. Counts file frames.
Workload sndfileWorkload(const std::string& waveFile, int32_t readFrames, bool reverse, int64_t frameLimit);

}  // namespace bench
