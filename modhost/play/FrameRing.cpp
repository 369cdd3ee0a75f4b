/*
 * Moves frames through a fixed array addressed by two counters that are never reset. A counter
 * modulo the capacity gives the array position, and the difference of the two is the fill level,
 * so full and empty are told apart without a spare slot.
 */
#include "modhost/play/FrameRing.h"

#include <algorithm>
#include <cstring>

namespace modhost {

FrameRing::FrameRing(size_t capacityFrames, size_t channels)
    : samples(capacityFrames * channels), frames(capacityFrames), channels(channels)
{
}

size_t FrameRing::readable() const
{
    return written.load(std::memory_order_acquire) - taken.load(std::memory_order_relaxed);
}

size_t FrameRing::writable() const
{
    // Acquire pairs with the release in read(): frames count as free only once they have been
    // copied out.
    return frames - (written.load(std::memory_order_relaxed) - taken.load(std::memory_order_acquire));
}

void FrameRing::write(const float* interleaved, size_t count)
{
    const size_t start = written.load(std::memory_order_relaxed);
    for (size_t done = 0; done < count;) {
        // With capacity 8, start 6 and count 5, the first run copies 2 frames and the second 3
        // from position 0.
        const size_t at = (start + done) % frames;
        const size_t run = std::min(count - done, frames - at);
        std::memcpy(&samples[at * channels], interleaved + done * channels, run * channels * sizeof(float));
        done += run;
    }
    // Published after the copy, so the reader never sees a frame counted but not yet written.
    written.store(start + count, std::memory_order_release);
}

size_t FrameRing::read(float* interleaved, size_t count)
{
    const size_t start = taken.load(std::memory_order_relaxed);
    count = std::min(count, written.load(std::memory_order_acquire) - start);
    for (size_t done = 0; done < count;) {
        const size_t at = (start + done) % frames;
        const size_t run = std::min(count - done, frames - at);
        std::memcpy(interleaved + done * channels, &samples[at * channels], run * channels * sizeof(float));
        done += run;
    }
    taken.store(start + count, std::memory_order_release);
    return count;
}

}  // namespace modhost
