// The first pass of a normalized render: the whole render kept in scratch samples and its peak
// measured on the way, so that it can be written at the one gain that puts its loudest sample at
// the peak asked for. Silence stays silence.
#pragma once

#include "modhost/output/LevelMeter.h"
#include "modhost/output/SampleFormat.h"
#include "modhost/output/ScratchSamples.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace modhost {

class NormalizePass {
public:
    NormalizePass(size_t channels, SampleFormat format, double peakDb);

    // Each throws Error (output) when the scratch file cannot be made, written or read.
    void open();
    void add(const float* interleaved, int32_t frames);
    // What the first pass measured, before any gain.
    const LevelMeter& levels() const { return firstPass; }

    // The gain that puts the loudest sample kept at the peak asked for; 0 dB for silence.
    double gainDb() const;
    // Every sample kept, from the first, in blocks of up to `blockFrames` frames.
    using Replay = std::function<void(const float* interleaved, int32_t frames)>;
    void replay(int32_t blockFrames, const Replay& write);

private:
    size_t         channels;
    double         peakDb;
    LevelMeter     firstPass;
    ScratchSamples scratch;
};

}  // namespace modhost
