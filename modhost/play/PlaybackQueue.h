// What stands between the render thread and the audio thread while a patch plays: the render
// pushes blocks and waits while the queue is full; the audio thread copies frames out, and plays
// silence where the render has fallen behind (an underrun, counted) or has ended.
#pragma once

#include "modhost/play/FrameRing.h"
#include "platform/AudioOutput.h"

#include <atomic>
#include <cstdint>

namespace modhost {

class PlaybackQueue : public platform::AudioSource {
public:
    PlaybackQueue(size_t capacityFrames, size_t channels);

    // The render thread's side. Adds a block, waiting for room; false once `stop` is set, when
    // the block may be cut short.
    bool push(const float* interleaved, int32_t frames, const std::atomic<bool>& stop);
    // No more blocks come: what is left plays out, then silence.
    void finish() { finished.store(true, std::memory_order_release); }

    bool full() const { return ring.writable() == 0; }
    // Every pushed frame has been played (after finish()).
    bool    drained() const { return finished.load(std::memory_order_acquire) && ring.readable() == 0; }
    int64_t playedFrames() const { return played.load(std::memory_order_relaxed); }
    int64_t underruns() const { return missed.load(std::memory_order_relaxed); }
    // Every frame the output asked for, silence included: against the time it took, whether the
    // output keeps time at all.
    int64_t askedFrames() const { return asked.load(std::memory_order_relaxed); }

    // The audio thread's side: copies, and nothing else.
    void fill(float* interleaved, unsigned long frames) noexcept override;

private:
    FrameRing            ring;
    size_t               channels;
    std::atomic<bool>    finished{false};
    std::atomic<int64_t> played{0};
    std::atomic<int64_t> asked{0};
    std::atomic<int64_t> missed{0};
};

}  // namespace modhost
