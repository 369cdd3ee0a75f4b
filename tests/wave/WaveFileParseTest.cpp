// The chunk walk and the format gate: which files are usable, and the result code of every kind of
// damaged or foreign file.
#include <gtest/gtest.h>

#include <cstdio>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "WaveTestFiles.h"
#include "tapedeck/WaveFile.h"

using namespace modhost::wavebytes;
using tapedeck::WaveFile;
using wavetest::writeFile;

namespace {

const Bytes someData = samples16({1, 2, 3, 4, 5, 6});

struct ParseCase {
    const char* name;
    Bytes       file;
    int32_t     result;
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

Format stereo16()
{
    Format f;
    f.channels = 2;
    return f;
}

Format withField(Format f, uint16_t Format::*field, uint16_t value)
{
    f.*field = value;
    return f;
}

Format withAlign(Format f, int32_t align)
{
    f.align = align;
    return f;
}

// The chunk that follows an 18-byte extensible fmt chunk, laid out so that the 22 bytes after that
// record read as valid bits 16, a channel mask and the PCM GUID.
Bytes borrowedExtension()
{
    const Bytes& guid = pcmGuid();
    Bytes        body(guid.begin() + 2, guid.end());
    body.resize(0x10000);
    return text(std::string("\x10\x00"
                            "ab",
                            4)) +
           Bytes{0x00, 0x00} + Bytes(guid.begin(), guid.begin() + 2) + body;
}

const Format mono16{};
const Format mono24{1, 1, 44100, 24, -1};
const Format stereo24{1, 2, 44100, 24, -1};

const ParseCase parseCases[] = {
    // Usable files.
    {"Mono16", riff({fmt(mono16), chunk("data", someData)}), 0},
    {"Stereo16", riff({fmt(stereo16()), chunk("data", someData)}), 0},
    {"Mono24", riff({fmt(mono24), chunk("data", samples24({1, 2}))}), 0},
    {"Stereo24", riff({fmt(stereo24), chunk("data", samples24({1, 2}))}), 0},
    {"Extensible16", riff({chunk("fmt ", extensibleBody(stereo16(), 16)), chunk("data", someData)}), 0},
    {"Extensible24", riff({chunk("fmt ", extensibleBody(stereo24, 24)), chunk("data", samples24({1, 2}))}), 0},
    {"PlainFormatWithEmptyExtension", riff({chunk("fmt ", formatBody(mono16) + le16(0)), chunk("data", someData)}), 0},
    {"AnyRate", riff({fmt(Format{1, 1, 7, 16, -1}), chunk("data", someData)}), 0},
    {"UnknownChunksAround",
     riff({chunk("junk", Bytes(5)), fmt(mono16), chunk("fact", le32(3)), chunk("data", someData),
           chunk("id3 ", Bytes(9))}),
     0},

    // Not a WAVE file.
    {"Empty", {}, 2},
    {"TextFile", text("These are not the samples you are looking for.\n"), 2},
    {"CutInsideRiffHeader", prefix(riff({fmt(mono16), chunk("data", someData)}), 11), 2},
    {"BigEndianRiff", text("RIFX") + le32(4) + text("WAVE"), 2},
    {"OtherFormType", text("RIFF") + le32(4) + text("AVI ") + fmt(mono16) + chunk("data", someData), 2},

    // Formats refused.
    {"FloatTag", riff({fmt(Format{3, 1, 44100, 32, -1}), chunk("data", Bytes(8))}), 3},
    {"Eight", riff({fmt(Format{1, 1, 44100, 8, -1}), chunk("data", Bytes(8))}), 3},
    {"ThirtyTwo", riff({fmt(Format{1, 1, 44100, 32, -1}), chunk("data", Bytes(8))}), 3},
    {"ThreeChannels", riff({fmt(Format{1, 3, 44100, 16, -1}), chunk("data", Bytes(12))}), 3},
    {"NoChannels", riff({fmt(Format{1, 0, 44100, 16, 2}), chunk("data", Bytes(12))}), 3},
    {"Extensible24In32",
     riff({chunk("fmt ", extensibleBody(Format{1, 2, 44100, 32, -1}, 24)), chunk("data", Bytes(16))}), 3},
    {"ExtensibleFloat",
     riff({chunk("fmt ", extensibleBody(Format{1, 2, 44100, 32, -1}, 32, floatGuid())), chunk("data", Bytes(16))}), 3},
    {"ExtensibleCutBeforeGuid",
     riff({chunk("fmt ", prefix(extensibleBody(stereo16(), 16), 24)), chunk("data", someData)}), 3},
    // A short record must not borrow the bytes of the chunk after it: here they would complete an
    // acceptable record (bits per sample 16, and an extension ending in the PCM GUID).
    {"FmtShorterThanRecord",
     riff({chunk("fmt ", prefix(formatBody(mono16), 14)),
           chunk(std::string("\x10\x00"
                             "ab",
                             4),
                 Bytes(2)),
           chunk("data", someData)}),
     3},
    {"ExtensibleWithoutExtension",
     riff({chunk("fmt ", formatBody(withField(stereo16(), &Format::tag, 0xFFFE)) + le16(0)), borrowedExtension(),
           chunk("data", someData)}),
     3},
    {"BlockAlignZero", riff({fmt(withAlign(stereo16(), 0)), chunk("data", someData)}), 3},
    {"BlockAlignTooLarge", riff({fmt(withAlign(stereo16(), 6)), chunk("data", someData)}), 3},
    {"BlockAlignTooSmall", riff({fmt(withAlign(stereo24, 4)), chunk("data", someData)}), 3},
    {"MonoAlignOfStereo", riff({fmt(withAlign(mono24, 6)), chunk("data", someData)}), 3},
    // The format is judged where it stands: a good data chunk after it changes nothing.
    {"RefusedBeforeData", riff({fmt(Format{1, 1, 44100, 8, -1}), chunk("data", someData), fmt(mono16)}), 3},

    // Damaged chunk lists.
    {"DataBeforeFmt", riff({chunk("data", someData), fmt(mono16)}), 4},
    {"NoData", riff({fmt(mono16), chunk("LIST", text("INFO"))}), 4},
    {"NoFmt", riff({chunk("LIST", text("INFO"))}), 4},
    {"NoChunks", riff({}), 4},
    // Sizes of 0 or below and ids with the top bit set end the list.
    {"ZeroSizedChunkBeforeData", riff({fmt(mono16), chunk("LIST", {}), chunk("data", someData)}), 4},
    {"NegativeSizeBeforeData",
     riff({fmt(mono16), chunkDeclaring("LIST", 0x80000000u, Bytes(4)), chunk("data", someData)}), 4},
    {"NegativeSizeAfterData",
     riff({fmt(mono16), chunk("data", someData), chunkDeclaring("LIST", 0xFFFFFFFFu, Bytes(4))}), 0},
    {"HighIdAfterData", riff({fmt(mono16), chunk("data", someData), chunk("xyz\xC0", Bytes(4))}), 0},
    {"HighIdBeforeData", riff({fmt(mono16), chunk("xyz\xC0", Bytes(4)), chunk("data", someData)}), 4},
    // Sizes near 2^31: the skip lands far beyond the end of the file, which ends the list.
    {"HugeChunkBeforeData", riff({fmt(mono16), chunkDeclaring("LIST", 0x7FFFFFFFu, Bytes(4)), chunk("data", someData)}),
     4},
    {"HugeChunkAfterData", riff({fmt(mono16), chunk("data", someData), chunkDeclaring("LIST", 0x7FFFFFFFu, Bytes(4))}),
     0},
    {"HugeFmt", riff({chunkDeclaring("fmt ", 0x7FFFFFFFu, formatBody(mono16)), chunk("data", someData)}), 4},
    // A header cut inside its 8 bytes at the end of the file ends the list like the end itself.
    {"HeaderCutAfterData", riff({fmt(mono16), chunk("data", someData), text("LIS")}), 0},
    {"HeaderCutBeforeData", riff({fmt(mono16), text("data")}), 4},
};

class ParseResult : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseResult, NamesTheFault)
{
    const ParseCase& c = GetParam();
    WaveFile         wave;
    EXPECT_EQ(wave.parse(writeFile(std::string("parse-") + c.name + ".wav", c.file).c_str()), c.result);
}

INSTANTIATE_TEST_SUITE_P(Files, ParseResult, testing::ValuesIn(parseCases),
                         [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(Parse, MissingFileIsResult1)
{
    WaveFile wave;
    EXPECT_EQ(wave.parse((std::string(WAVE_TEST_DIR) + "/no-such-file.wav").c_str()), 1);
}

// Only a regular file opens: a folder (and, where the system has them, a named pipe, which must
// not block the call) is refused like a missing file.
TEST(Parse, OnlyRegularFilesOpen)
{
    WaveFile folder;
    EXPECT_EQ(folder.parse(WAVE_TEST_DIR), 1);
#ifndef _WIN32
    const std::string pipe = std::string(WAVE_TEST_DIR) + "/pipe.wav";
    std::remove(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    WaveFile named;
    EXPECT_EQ(named.parse(pipe.c_str()), 1);
#endif
}

// Every prefix of a valid file: the code names the part the cut fell into, and once the data
// header is complete the file is usable, counting and reading what is there and no more.
TEST(Parse, EveryTruncationOfAValidFile)
{
    const Bytes  whole = riff({fmt(stereo16()), chunk("data", samples16({1, -1, 2, -2, 3, -3, 4, -4}))});
    const size_t fmtBody = 20, dataHeader = 36, dataBody = 44;
    for (size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(length);
        WaveFile      wave;
        const int32_t result = wave.parse(writeFile("truncated.wav", prefix(whole, length)).c_str());
        if (length < 12)
            EXPECT_EQ(result, 2);
        else if (length < fmtBody)
            EXPECT_EQ(result, 4);
        else if (length < dataHeader)
            EXPECT_EQ(result, 3);
        else if (length < dataBody)
            EXPECT_EQ(result, 4);
        else {
            ASSERT_EQ(result, 0);
            const int32_t present = static_cast<int32_t>((length - dataBody) / 4);
            EXPECT_EQ(wave.countFrames(), present);
            float left[8], right[8];
            EXPECT_EQ(wave.readFrames(left, right, 8), present);
            EXPECT_EQ(wave.readFrames(left, right, 8), 0);
        }
    }
}

TEST(Parse, OddSizedListBetweenFmtAndDataIsSkippedWithItsPad)
{
    const Bytes file =
        riff({fmt(mono16), chunk("LIST", text("INFOISFT") + le32(3) + text("abc")), chunk("data", samples16({7, 8}))});
    WaveFile wave;
    ASSERT_EQ(wave.parse(writeFile("odd-list.wav", file).c_str()), 0);
    EXPECT_EQ(wave.countFrames(), 2);
    EXPECT_EQ(wave.seekFrame(0), 12 + 24 + 8 + 15 + 1 + 8);
}

TEST(Parse, FileIsPositionedAtTheFirstFrame)
{
    const Bytes file = riff(
        {fmt(mono16), chunk("LIST", Bytes(3)), chunk("data", samples16({16384})), chunk("smpl", samplerBody(0, 0, 0))});
    WaveFile wave;
    ASSERT_EQ(wave.parse(writeFile("positioned.wav", file).c_str()), 0);
    float left = 0, right = 0;
    ASSERT_EQ(wave.readFrames(&left, &right, 1), 1);
    EXPECT_EQ(left, 0x1.0004p-1f);
}

TEST(Parse, ReportsTheSampleRate)
{
    WaveFile wave;
    ASSERT_EQ(
        wave.parse(writeFile("rate.wav", riff({fmt(Format{1, 2, 96000, 24, -1}), chunk("data", Bytes(6))})).c_str()),
        0);
    EXPECT_EQ(wave.formatSampleRate(), 96000);
}

struct LoopCase {
    const char* name;
    Bytes       file;
    int32_t     start, end;
};

void PrintTo(const LoopCase& c, std::ostream* os)
{
    *os << c.name;
}

const Bytes frames24 = samples24({1, 2, 3, 4, 5});  // 15 bytes: a pad byte follows

const LoopCase loopCases[] = {
    {"AfterPadByte", riff({fmt(mono24), chunk("data", frames24), chunk("smpl", samplerBody(1, 1, 4))}), 1, 4},
    {"BeforeFmt", riff({chunk("smpl", samplerBody(1, 2, 3)), fmt(mono24), chunk("data", frames24)}), 2, 3},
    {"BetweenFmtAndData", riff({fmt(mono24), chunk("smpl", samplerBody(2, 0, 4)), chunk("data", frames24)}), 0, 4},
    {"PastOtherChunks",
     riff({fmt(mono24), chunk("data", frames24), chunk("LIST", Bytes(7)), chunk("smpl", samplerBody(1, 1, 2))}), 1, 2},
    // Loop points are the file's; where they fall is for the player to judge.
    {"OutsideTheData", riff({fmt(mono24), chunk("data", frames24), chunk("smpl", samplerBody(1, -7, 1000000))}), -7,
     1000000},
    {"NoLoopsDeclared",
     riff({fmt(mono24), chunk("data", frames24), chunk("smpl", samplerHeader(0) + samplerLoop(0, 3, 4))}), 0, 0},
    {"ShorterThanItsLoop",
     riff({fmt(mono24), chunk("data", frames24), chunk("smpl", prefix(samplerBody(1, 1, 4), 52))}), 0, 0},
    {"CutByEndOfFile",
     prefix(riff({fmt(mono24), chunk("data", frames24), chunk("smpl", samplerBody(1, 1, 4))}),
            12 + 24 + 8 + 16 + 8 + 50),
     0, 0},
    {"NoSmpl", riff({fmt(mono24), chunk("data", frames24)}), 0, 0},
};

class FirstLoop : public testing::TestWithParam<LoopCase> {};

TEST_P(FirstLoop, IsReportedOnlyWhenComplete)
{
    const LoopCase& c = GetParam();
    WaveFile        wave;
    ASSERT_EQ(wave.parse(writeFile(std::string("loop-") + c.name + ".wav", c.file).c_str()), 0);
    EXPECT_EQ(wave.firstLoopStart(), c.start);
    EXPECT_EQ(wave.firstLoopEnd(), c.end);
    EXPECT_EQ(wave.countFrames(), 5);
}

INSTANTIATE_TEST_SUITE_P(Files, FirstLoop, testing::ValuesIn(loopCases),
                         [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

// With fmt, data and smpl known the walk stops: a refused format further on is never seen. A file
// without smpl is walked to its end, so the same chunk is.
TEST(Parse, WalkEndsAfterSmplOnceFmtAndDataAreKnown)
{
    const Bytes refused = fmt(Format{3, 1, 44100, 32, -1});
    WaveFile    withSmpl, withoutSmpl;
    EXPECT_EQ(withSmpl.parse(writeFile("stops.wav", riff({fmt(mono16), chunk("data", someData),
                                                          chunk("smpl", samplerBody(1, 1, 2)), refused}))
                                 .c_str()),
              0);
    EXPECT_EQ(withoutSmpl.parse(
                  writeFile("walks.wav", riff({fmt(mono16), chunk("data", someData), chunk("LIST", Bytes(2)), refused}))
                      .c_str()),
              3);
}

TEST(Parse, SecondParseStartsAfresh)
{
    WaveFile wave;
    ASSERT_EQ(wave.parse(writeFile("first.wav",
                                   riff({fmt(mono16), chunk("data", someData), chunk("smpl", samplerBody(1, 1, 2))}))
                             .c_str()),
              0);
    EXPECT_EQ(
        wave.parse(writeFile("second.wav", riff({fmt(stereo24), chunk("data", samples24({1, 2, 3, 4}))})).c_str()), 0);
    EXPECT_EQ(wave.countFrames(), 2);
    EXPECT_EQ(wave.firstLoopEnd(), 0);
    EXPECT_EQ(wave.formatSampleRate(), 44100);
}

}  // namespace
