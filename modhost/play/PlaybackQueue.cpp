/*
 * Feeds a frame ring from a render thread that may wait and empties it from an audio callback that
 * may not. Atomic counters and a finished flag carry the playback state between threads.
 */
#include "modhost/play/PlaybackQueue.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace modhost {

PlaybackQueue::PlaybackQueue(size_t capacityFrames, size_t channels)
    : ring(capacityFrames, channels), channels(channels)
{
}

bool PlaybackQueue::push(const float* interleaved, int32_t frames, const std::atomic<bool>& stop)
{
    size_t     done = 0;
    const auto count = static_cast<size_t>(frames);
    while (done < count) {
        // Checked on every round, so a full queue that nobody empties cannot hold the render
        // thread after a stop.
        if (stop.load(std::memory_order_relaxed))
            return false;
        const size_t room = std::min(ring.writable(), count - done);
        if (room == 0) {
            // The audio thread frees a period at a time; a millisecond is well inside one.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        ring.write(interleaved + done * channels, room);
        done += room;
    }
    return true;
}

void PlaybackQueue::fill(float* interleaved, unsigned long frames) noexcept
{
    const size_t got = ring.read(interleaved, frames);
    // If 300 of 512 frames were ready, the last 212 become silence.
    std::fill(interleaved + got * channels, interleaved + frames * channels, 0.0f);
    played.fetch_add(static_cast<int64_t>(got), std::memory_order_relaxed);
    asked.fetch_add(static_cast<int64_t>(frames), std::memory_order_relaxed);
    // A short fill after finish() is the normal end and does not count as an underrun.
    if (got < frames && !finished.load(std::memory_order_acquire))
        missed.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace modhost
