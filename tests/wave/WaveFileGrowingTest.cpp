// A file that another writer is still recording while the reader holds it open: the reader shares
// the file for writing, and each count reads the data size anew.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "WaveTestFiles.h"
#include "tapedeck/WaveFile.h"

using namespace modhost::wavebytes;
using tapedeck::WaveFile;
using wavetest::writeFile;

namespace {

// Runs `write` as another process where the system allows it simply; on Windows through a handle
// of its own, which is what the reader's sharing mode decides about.
bool asAnotherWriter(const std::function<bool()>& write)
{
#ifdef _WIN32
    return write();
#else
    const pid_t child = fork();
    if (child == 0)
        _exit(write() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

// Appends `bytes` at the end of the file, then, when `dataSize` is not negative, writes it as the
// data chunk's size at `sizeOffset` and fixes the RIFF size.
bool append(const std::string& path, const Bytes& bytes, long sizeOffset, long dataSize)
{
    FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const long end = std::ftell(file);
    if (ok && dataSize >= 0) {
        const Bytes size = le32(static_cast<uint32_t>(dataSize));
        const Bytes riffSize = le32(static_cast<uint32_t>(end - 8));
        ok = std::fseek(file, sizeOffset, SEEK_SET) == 0 && std::fwrite(size.data(), 1, 4, file) == 4 &&
             std::fseek(file, 4, SEEK_SET) == 0 && std::fwrite(riffSize.data(), 1, 4, file) == 4;
    }
    return std::fclose(file) == 0 && ok;
}

Bytes frames16(int16_t first, int count)
{
    Bytes out;
    for (int n = 0; n < count; ++n)
        out = out + le16(static_cast<uint16_t>(first + n)) + le16(static_cast<uint16_t>(-(first + n)));
    return out;
}

TEST(GrowingFile, CountGrowsAndReadsContinue)
{
    constexpr float s16 = 0x1.0004p-15f;
    // A LIST chunk ahead of the data, so that counting has a chunk to walk past.
    const Bytes start =
        riff({fmt(Format{1, 2, 44100, 16, -1}), chunk("LIST", Bytes(9)), chunk("data", frames16(1, 100))});
    const long        sizeOffset = 12 + 24 + 18 + 4;
    const std::string path = writeFile("growing.wav", start);

    WaveFile wave;
    ASSERT_EQ(wave.parse(path.c_str()), 0);
    ASSERT_EQ(wave.countFrames(), 100);
    float left[200], right[200];
    ASSERT_EQ(wave.readFrames(left, right, 60), 60);

    // Samples appended ahead of the header update are not yet part of the data.
    ASSERT_TRUE(asAnotherWriter([&] { return append(path, frames16(101, 50), sizeOffset, -1); }));
    EXPECT_EQ(wave.countFrames(), 100);
    EXPECT_EQ(wave.readFrames(left, right, 60), 40);

    ASSERT_TRUE(asAnotherWriter([&] { return append(path, frames16(151, 50), sizeOffset, 200 * 4); }));
    EXPECT_EQ(wave.countFrames(), 200);
    wave.seekFrame(100);
    ASSERT_EQ(wave.readFrames(left, right, 200), 100);
    EXPECT_EQ(left[0], 101 * s16);
    EXPECT_EQ(right[99], -200 * s16);

    // Counting leaves the file where reading had left it.
    wave.seekFrame(150);
    EXPECT_EQ(wave.countFrames(), 200);
    ASSERT_EQ(wave.readFrames(left, right, 1), 1);
    EXPECT_EQ(left[0], 151 * s16);
}

// When the chunks no longer lead to a data chunk (the file was rewritten), the count known so far
// stands; the reader never walks past the end of the file.
TEST(GrowingFile, RewrittenWithoutDataKeepsTheLastCount)
{
    const std::string path = writeFile("rewritten.wav", riff({fmt(Format{}), chunk("data", Bytes(20))}));
    WaveFile          wave;
    ASSERT_EQ(wave.parse(path.c_str()), 0);
    ASSERT_EQ(wave.countFrames(), 10);
    ASSERT_TRUE(asAnotherWriter([&] {
        FILE* file = std::fopen(path.c_str(), "r+b");
        if (file == nullptr)
            return false;
        const bool ok = std::fseek(file, 36, SEEK_SET) == 0 && std::fwrite("LIST", 1, 4, file) == 4;
        return std::fclose(file) == 0 && ok;
    }));
    EXPECT_EQ(wave.countFrames(), 10);
}

}  // namespace
