// Recordings written through a pipe (sox and arecord writing to standard output, then saved): the
// writer cannot go back to fill in the sizes and leaves about 2 GiB in the data header. Through
// the exports the player plays such a file exactly as the same file with its header mended: the
// frames present, File Pos and Play Length over them, and Repeat wrapping at the last frame.
#include "PlayerHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace playertest {
namespace {

using Bytes = std::vector<uint8_t>;

const std::string referenceDir = WAVE_REFERENCE_DIR;

uint32_t le32(const Bytes& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Offset of the data chunk's header: the piped files hold no chunk after it.
size_t dataHeader(const Bytes& file)
{
    size_t at = 12;
    while (at + 8 <= file.size() &&
           !(file[at] == 'd' && file[at + 1] == 'a' && file[at + 2] == 't' && file[at + 3] == 'a'))
        at += 8 + le32(file, at + 4) + (le32(file, at + 4) & 1);
    return at;
}

// The files of the reference fixture whose names start with "pipe-".
std::vector<std::string> pipedFiles()
{
    std::vector<std::string> names;
    std::ifstream            manifest(referenceDir + "/manifest.txt");
    std::string              name, rest;
    while (manifest >> name && std::getline(manifest, rest))
        if (name.rfind("pipe-", 0) == 0)
            names.push_back(name);
    return names;
}

class MendedCopy {
public:
    MendedCopy(const std::string& name, const Bytes& bytes) : path("mended-" + name)
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~MendedCopy() { std::remove(path.c_str()); }
    const std::string path;
};

TEST(PipedFile, PlaysAsTheSameFileWithItsHeaderMended)
{
    const std::vector<std::string> names = pipedFiles();
    ASSERT_GE(names.size(), 4u) << "sox and arecord files in " << referenceDir;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string piped = referenceDir + "/" + name;
        Bytes             bytes = readBytes(piped);
        const size_t      header = dataHeader(bytes);
        ASSERT_LT(header + 8, bytes.size());
        const uint32_t present = static_cast<uint32_t>(bytes.size() - header - 8);
        // The fixture is what it claims to be: a header far beyond the file.
        ASSERT_GT(le32(bytes, header + 4), 1u << 30);
        put32(bytes, header + 4, present);
        put32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
        const MendedCopy mended(name, bytes);

        // Long enough to wrap several times over the shortest file (2205 frames at 44.1 kHz).
        constexpr int32_t samples = 20000;
        for (const bool repeat : {false, true}) {
            SCOPED_TRACE(repeat ? "Repeat On" : "Repeat Off");
            Player reference(tapedeckLibrary(), repeat);
            reference.load(mended.path);
            const auto expected = reference.run(samples);
            Player     player(tapedeckLibrary(), repeat);
            player.load(piped);
            const auto out = player.run(samples);
            ASSERT_NE(expected[100].playLength, 0.0f);
            for (int32_t k = 0; k < samples; ++k) {
                ASSERT_EQ(out[k].left, expected[k].left) << "sample " << k;
                ASSERT_EQ(out[k].right, expected[k].right) << "sample " << k;
                ASSERT_EQ(out[k].filePos, expected[k].filePos) << "sample " << k;
                ASSERT_EQ(out[k].playLength, expected[k].playLength) << "sample " << k;
            }
        }
    }
}

}  // namespace
}  // namespace playertest
