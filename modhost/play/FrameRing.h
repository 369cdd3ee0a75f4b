// Frames handed from the render thread to the audio thread without locks: one writer, one reader,
// storage allocated once. Each side owns one counter of frames and only reads the other's.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace modhost {

class FrameRing {
public:
    FrameRing(size_t capacityFrames, size_t channels);

    size_t capacity() const { return frames; }
    size_t readable() const;  // frames the reader may take
    size_t writable() const;  // frames the writer may add

    // Adds `count` frames, at most writable(). The writer's side.
    void write(const float* interleaved, size_t count);
    // Takes up to `count` frames into `interleaved`; answers how many. The reader's side.
    size_t read(float* interleaved, size_t count);

private:
    std::vector<float>  samples;
    size_t              frames;
    size_t              channels;
    std::atomic<size_t> written{0};  // frames ever added, counted by the writer
    std::atomic<size_t> taken{0};    // frames ever taken, counted by the reader
};

}  // namespace modhost
