// Files from independent writers (libsndfile, sox, and sox and arecord writing through a pipe),
// read frame by frame and compared with libsndfile's own reading of the same files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tapedeck/WaveFile.h"

using tapedeck::WaveFile;

namespace {

// One manifest line plus the samples dumped for that file. readManifest() fills it, and every test
// takes its expected values from it.
struct Reference {
    std::string          name;
    int32_t              frames = 0, channels = 0, bits = 0, rate = 0, loopStart = 0, loopEnd = 0;
    // Frame f of channel c sits at index f * channels + c.
    std::vector<int32_t> samples;  // interleaved, left-aligned in 32 bits
};

const std::string referenceDir = WAVE_REFERENCE_DIR;

// Gives an empty vector if the file can't be opened. The streaming test's size check then reports
// the missing dump.
std::vector<int32_t> readDump(const std::string& path)
{
    std::vector<int32_t> out;
    FILE*                file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return out;
    unsigned char b[4];
    // Assembles little-endian bytes whatever the host's order. The casts to uint32_t come before
    // the shifts because a byte promoted to int could overflow when shifted by 24. A trailing
    // group of fewer than four bytes is dropped.
    while (std::fread(b, 1, 4, file) == 4)
        out.push_back(static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24));
    std::fclose(file);
    return out;
}

// A missing manifest yields an empty list, which the looping tests would pass without checking
// anything; EveryWriterIsPresent fails in that case.
std::vector<Reference> readManifest()
{
    std::vector<Reference> out;
    std::ifstream          manifest(referenceDir + "/manifest.txt");
    std::string            line;
    while (std::getline(manifest, line)) {
        Reference          r;
        std::istringstream fields(line);
        // Skips blank or incomplete lines. The fields after the name stand in the order
        // ReferenceWriter's dump prints them.
        if (!(fields >> r.name >> r.frames >> r.channels >> r.bits >> r.rate >> r.loopStart >> r.loopEnd))
            continue;
        // Swaps the four-character extension, so sf-16-mono.wav is paired with sf-16-mono.s32.
        r.samples = readDump(referenceDir + "/" + r.name.substr(0, r.name.size() - 4) + ".s32");
        out.push_back(std::move(r));
    }
    return out;
}

// The value the reader must give a sample that libsndfile reads as `sample`.
float expectedValue(const Reference& r, int32_t sample)
{
    // The shift undoes the left alignment: a 16-bit sample of 1 is dumped as 65536 and comes back
    // as 1. Both depths fit a float exactly, so only the multiplication rounds.
    if (r.bits == 16)
        return static_cast<float>(sample >> 16) * 0x1.0004p-15f;
    return static_cast<float>(sample >> 8) * 0x1.000004p-23f;
}

// Compares `count` frames read into left/right with the reference from frame `first` on.
void expectFrames(const Reference& r, int32_t first, int32_t count, const std::vector<float>& left,
                  const std::vector<float>& right)
{
    for (int32_t n = 0; n < count; ++n) {
        const size_t at = static_cast<size_t>(first + n) * static_cast<size_t>(r.channels);
        const float  l = expectedValue(r, r.samples[at]);
        // A mono file must deliver its one channel on both sides.
        const float  rt = r.channels == 2 ? expectedValue(r, r.samples[at + 1]) : l;
        // Compares exactly, without a tolerance, and stops at the first mismatch so that one fault
        // doesn't flood the log.
        if (left[static_cast<size_t>(n)] != l || right[static_cast<size_t>(n)] != rt) {
            ADD_FAILURE() << "frame " << first + n << ": " << left[static_cast<size_t>(n)] << ", "
                          << right[static_cast<size_t>(n)] << " instead of " << l << ", " << rt;
            return;
        }
    }
}

TEST(ReferenceFiles, EveryWriterIsPresent)
{
    const std::vector<Reference> files = readManifest();
    bool                         libsndfile = false, sox = false, pipedSox = false, pipedArecord = false;
    for (const Reference& r : files) {
        // rfind with position 0 tests for a prefix, so "pipe-sox-" names don't count as "sox-"
        // ones.
        libsndfile = libsndfile || r.name.rfind("sf-", 0) == 0;
        sox = sox || r.name.rfind("sox-", 0) == 0;
        pipedSox = pipedSox || r.name.rfind("pipe-sox-", 0) == 0;
        pipedArecord = pipedArecord || r.name.rfind("pipe-arecord-", 0) == 0;
    }
    EXPECT_TRUE(libsndfile);
    EXPECT_TRUE(sox);
    EXPECT_TRUE(pipedSox);
    EXPECT_TRUE(pipedArecord);
}

TEST(ReferenceFiles, PropertiesMatchLibsndfile)
{
    for (const Reference& r : readManifest()) {
        SCOPED_TRACE(r.name);
        WaveFile wave;
        ASSERT_EQ(wave.parse((referenceDir + "/" + r.name).c_str()), 0);
        EXPECT_EQ(wave.countFrames(), r.frames);
        EXPECT_EQ(wave.formatSampleRate(), r.rate);
        // For a file without a loop, the dump prints 0 for both ends.
        EXPECT_EQ(wave.firstLoopStart(), r.loopStart);
        EXPECT_EQ(wave.firstLoopEnd(), r.loopEnd);
    }
}

// Streaming in the player's window size, to the end of the data and past it.
TEST(ReferenceFiles, StreamedFramesMatchLibsndfile)
{
    constexpr int32_t  window = 1024;
    std::vector<float> left(window), right(window);
    for (const Reference& r : readManifest()) {
        SCOPED_TRACE(r.name);
        // expectFrames indexes the samples without a bounds check, so their number must be settled
        // first.
        ASSERT_EQ(r.samples.size(), static_cast<size_t>(r.frames) * static_cast<size_t>(r.channels));
        WaveFile wave;
        ASSERT_EQ(wave.parse((referenceDir + "/" + r.name).c_str()), 0);
        int32_t frame = 0;
        // No seek here: each read must continue where the last one stopped. With 3001 frames the
        // reads give 1024, 1024 and 953. A read that returns 0 too early fails the assertion, so
        // the loop can't hang.
        while (frame < r.frames) {
            const int32_t got = wave.readFrames(left.data(), right.data(), window);
            ASSERT_EQ(got, std::min(window, r.frames - frame)) << "at frame " << frame;
            expectFrames(r, frame, got, left, right);
            frame += got;
        }
        EXPECT_EQ(wave.readFrames(left.data(), right.data(), window), 0);
    }
}

// Backward from the end in overlapping windows of another size, as reverse playback reads.
TEST(ReferenceFiles, SeekedFramesMatchLibsndfile)
{
    constexpr int32_t  window = 1023;
    std::vector<float> left(window), right(window);
    for (const Reference& r : readManifest()) {
        SCOPED_TRACE(r.name);
        WaveFile wave;
        ASSERT_EQ(wave.parse((referenceDir + "/" + r.name).c_str()), 0);
        // Steps of 700 under a window of 1023 overlap by 323 frames. With 777 frames, first runs
        // 776, 76, -624, giving reads of 1, 701 and 777 frames. Going below zero ensures that a
        // read from frame 0 is included.
        for (int32_t first = r.frames - 1; first > -window; first -= 700) {
            const int32_t start = std::max(first, 0);
            // Needed before every read, since the previous one left the position further on.
            wave.seekFrame(start);
            const int32_t got = wave.readFrames(left.data(), right.data(), window);
            ASSERT_EQ(got, std::min(window, r.frames - start)) << "at frame " << start;
            expectFrames(r, start, got, left, right);
        }
    }
}

}  // namespace
