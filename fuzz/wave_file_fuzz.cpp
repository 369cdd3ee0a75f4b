// Feeds arbitrary bytes to WaveFile through a real file, as the player would meet them: parse, then
// count, seek and read in every direction and size, including before the data and past its end.
// The output buffers are exactly as long as each request, so any write beyond it is caught.
#include "ScratchFile.h"
#include "tapedeck/WaveFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string& scratchPath()
{
    static const std::string path = fuzz::makeScratchFile("wave_file_fuzz");
    return path;
}

void readAt(tapedeck::WaveFile& wave, int32_t frame, int32_t frames)
{
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    wave.seekFrame(frame);
    const int32_t got = wave.readFrames(left.data(), right.data(), frames);
    if (got < 0 || got > frames)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = scratchPath();
    fuzz::writeScratchFile(path, data, size);

    tapedeck::WaveFile wave;
    const int32_t      result = wave.parse(path.c_str());
    if (result < 0 || result > 5)
        std::abort();
    wave.formatSampleRate();
    wave.firstLoopStart();
    wave.firstLoopEnd();
    // A refused file stays open; whatever the player might still ask of it must be safe.
    const int32_t frames = wave.countFrames();
    readAt(wave, 0, 64);
    if (result != 0)
        return 0;

    // Forward in steady windows (the buffer is reused), then backward, then around the edges.
    const int32_t sizes[] = {1, 3, 1024, 1023, 17};
    int32_t       frame = 0;
    for (const int32_t n : sizes) {
        readAt(wave, frame, n);
        frame += n;
    }
    for (int32_t back = frames; back > frames - 4096 && back > -2; back -= 1000)
        readAt(wave, back, 1000);
    const int32_t edges[] = {
        -1, -100000, frames - 1, frames, frames + 1, INT32_MAX, INT32_MIN, wave.firstLoopStart(), wave.firstLoopEnd()};
    for (const int32_t at : edges)
        readAt(wave, at, 5);
    wave.countFrames();
    return 0;
}
