/*
 * Each block goes to the level meter and the scratch file together, and replay() later hands the
 * samples back unscaled, so the caller has to apply gainDb() itself. open() comes before the first
 * add(), and replay() after the last.
 */
#include "modhost/output/NormalizePass.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace modhost {

NormalizePass::NormalizePass(size_t channels, SampleFormat format, double peakDb)
    : channels(channels), peakDb(peakDb), firstPass(channels, format)
{
}

void NormalizePass::open()
{
    scratch.open();
}

void NormalizePass::add(const float* interleaved, int32_t frames)
{
    firstPass.add(interleaved, frames);
    scratch.append(interleaved, static_cast<size_t>(frames) * channels);
}

double NormalizePass::gainDb() const
{
    double loudestDb = -INFINITY;
    for (size_t channel = 0; channel < channels; ++channel)
        loudestDb = std::max(loudestDb, firstPass.peakDb(channel));
    // A loudest peak of -12 dB with -1 dB asked for gives 11 dB; the starting -INFINITY would give
    // an infinite gain, so it becomes 0.
    return std::isfinite(loudestDb) ? peakDb - loudestDb : 0.0;
}

void NormalizePass::replay(int32_t blockFrames, const Replay& write)
{
    std::vector<float> block(static_cast<size_t>(blockFrames) * channels);
    scratch.rewind();
    for (size_t got; (got = scratch.read(block.data(), block.size())) > 0;)
        write(block.data(), static_cast<int32_t>(got / channels));
}

}  // namespace modhost
