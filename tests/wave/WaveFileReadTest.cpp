// Frames as the player receives them: exact sample values and scaling, the limits of the data
// chunk, seeking, the scratch buffer, and files that change while they are open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "WaveTestFiles.h"
#include "platform/FpuMode.h"
#include "tapedeck/WaveFile.h"

using namespace modhost::wavebytes;
using tapedeck::WaveFile;
using wavetest::writeFile;

// Counts the reader's scratch allocations, which use the non-throwing array form.
namespace {
// The tests compare this count before and after a call and never reset it, so what earlier tests
// added does not matter.
int nothrowArrayAllocations = 0;
}

// Replaces the program-wide operator, so an allocation made inside the reader is counted too.
// Failure is a null return, as this form promises, and a size of 0 becomes 1 because malloc(0) may
// itself return null.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    ++nothrowArrayAllocations;
    return std::malloc(size == 0 ? 1 : size);
}

// All array forms here take their memory from malloc, so this has to release it with free; the
// replacements must stay together as a set.
void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

// Replaced only to keep plain array allocations paired with the free() above. It does not count,
// so array allocations of the throwing kind cannot disturb the numbers the tests compare.
void* operator new[](std::size_t size)
{
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

namespace {

// Comparing bits is stricter than comparing floats: 0.0f == -0.0f holds, but their bits differ.
// The copy through memcpy avoids the undefined behaviour of reading a float through an integer
// pointer.
uint32_t bitsOf(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// An align of -1 leaves the block size to be worked out from channels and bits, for example 2 x 3
// = 6 bytes for stereo24.
const Format mono16{};
const Format stereo16{1, 2, 44100, 16, -1};
const Format mono24{1, 1, 44100, 24, -1};
const Format stereo24{1, 2, 44100, 24, -1};

// Writes the file and opens it in `wave`. The expectation is not fatal, so after a failed parse
// the calling test runs on and its own assertions fail as well.
std::string parsed(WaveFile& wave, const std::string& name, const Bytes& file)
{
    const std::string path = writeFile(name, file);
    EXPECT_EQ(wave.parse(path.c_str()), 0) << name;
    return path;
}

TEST(ReadFrames, SixteenBitMonoExactValues)
{
    WaveFile wave;
    parsed(wave, "exact16.wav", riff({fmt(mono16), chunk("data", samples16({0, 16384, -32768}))}));
    float left[3], right[3];
    ASSERT_EQ(wave.readFrames(left, right, 3), 3);
    // The scale is 2^-15 x (1 + 2^-14), slightly more than 1/32768: 16384 gives a little over 0.5
    // and -32768 goes just below -1. Mono samples are expected in both outputs.
    const float expected[] = {0.0f, 0.5f * (1.0f + 0x1p-14f), -(1.0f + 0x1p-14f)};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(bitsOf(left[n]), bitsOf(expected[n])) << n;
        EXPECT_EQ(bitsOf(right[n]), bitsOf(expected[n])) << n;
    }
    // Dividing by a power of two is exact, so this recovers the scale itself: exponent field 0x70
    // is 2^-15, and mantissa 0x200 of 2^23 is the extra 2^-14.
    EXPECT_EQ(bitsOf(expected[2] / -32768.0f), 0x38000200u);
}

TEST(ReadFrames, TwentyFourBitStereoExactValues)
{
    WaveFile wave;
    // Little-endian three-byte samples: 00 00 80 is 0x800000, which sign-extends to -8388608, and
    // 00 00 40 is 4194304, half of full scale.
    parsed(wave, "exact24.wav", riff({fmt(stereo24), chunk("data", {0x00, 0x00, 0x80, 0x00, 0x00, 0x40})}));
    float left = 0, right = 0;
    ASSERT_EQ(wave.readFrames(&left, &right, 1), 1);
    EXPECT_EQ(bitsOf(left), bitsOf(-(1.0f + 0x1p-22f)));
    EXPECT_EQ(bitsOf(right), bitsOf(0.5f * (1.0f + 0x1p-22f)));
    EXPECT_EQ(bitsOf(left / -8388608.0f), 0x34000002u);
}

// `data` holds the interleaved sample bytes, while `left` and `right` hold one expected value per
// frame and must be equally long. Their length is also the frame count the test expects.
struct LayoutCase {
    const char*        name;
    Format             format;
    Bytes              data;
    std::vector<float> left, right;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of dumping the struct.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

// The factors by which a sample becomes a float: 2^-15 x (1 + 2^-14) for 16 bits and 2^-23 x (1 +
// 2^-22) for 24 bits.
constexpr float s16 = 0x1.0004p-15f;
constexpr float s24 = 0x1.000004p-23f;

const LayoutCase layoutCases[] = {
    {"Mono16", mono16, samples16({1, -2, 32767}), {1 * s16, -2 * s16, 32767 * s16}, {1 * s16, -2 * s16, 32767 * s16}},
    {"Stereo16", stereo16, samples16({1, -1, 2, -2}), {1 * s16, 2 * s16}, {-1 * s16, -2 * s16}},
    {"Mono24",
     mono24,
     samples24({1, -1, 8388607}),
     {1 * s24, -1 * s24, 8388607 * s24},
     {1 * s24, -1 * s24, 8388607 * s24}},
    {"Stereo24", stereo24, samples24({5, -5, -8388608, 65536}), {5 * s24, -8388608 * s24}, {-5 * s24, 65536 * s24}},
};

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, ChannelsLandInTheirOutputs)
{
    const LayoutCase& c = GetParam();
    WaveFile          wave;
    parsed(wave, std::string("layout-") + c.name + ".wav", riff({fmt(c.format), chunk("data", c.data)}));
    const size_t       frames = c.left.size();
    // One element more than the file has frames, filled with 99, a value no sample can scale to.
    // The read asks for that extra frame too, so it must both report the short count and leave the
    // last element alone.
    std::vector<float> left(frames + 1, 99.0f), right(frames + 1, 99.0f);
    ASSERT_EQ(wave.readFrames(left.data(), right.data(), static_cast<int32_t>(frames + 1)),
              static_cast<int32_t>(frames));
    for (size_t n = 0; n < frames; ++n) {
        EXPECT_EQ(left[n], c.left[n]) << n;
        EXPECT_EQ(right[n], c.right[n]) << n;
    }
    EXPECT_EQ(left[frames], 99.0f);
    EXPECT_EQ(right[frames], 99.0f);
}

INSTANTIATE_TEST_SUITE_P(Formats, Layout, testing::ValuesIn(layoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// 32767 x 2^-15 (1 + 2^-14) lies between two floats: the rounding mode at the call decides which.
TEST(ReadFrames, ProductIsRoundedInTheModeOfTheCall)
{
    WaveFile wave;
    parsed(wave, "rounding.wav", riff({fmt(mono16), chunk("data", samples16({32767, -32767}))}));
    float nearest[2], nearestRight[2], truncated[2], truncatedRight[2];
    ASSERT_EQ(wave.readFrames(nearest, nearestRight, 2), 2);
    // Rewinds so that the second read converts the same two samples, now in the other rounding
    // mode.
    wave.seekFrame(0);
    {
        // The guard lives only for this block, so the comparisons below run after it has been
        // destroyed.
        const platform::FpuMode before = platform::currentFpuMode();
        platform::ScopedFpuMode guard(platform::truncatingFpuMode(before), before);
        ASSERT_EQ(wave.readFrames(truncated, truncatedRight, 2), 2);
    }
    // 32767 x (1 + 2^-14) is 32769 - 2^-14. Floats between 32768 and 65536 are 2^-8 apart, so
    // nearest gives 32769 and truncation gives 32769 - 2^-8. The negative sample mirrors this,
    // since truncation goes towards zero.
    EXPECT_EQ(nearest[0], 32769.0f * 0x1p-15f);
    EXPECT_EQ(truncated[0], (32769.0f - 0x1p-8f) * 0x1p-15f);
    EXPECT_EQ(nearest[1], -32769.0f * 0x1p-15f);
    EXPECT_EQ(truncated[1], -(32769.0f - 0x1p-8f) * 0x1p-15f);
}

// Stereo runs are converted several frames at a time: for every run length, the extremes, signs
// and neighbouring bytes of all kinds, each sample gets its value alone, in either rounding mode.
TEST(ReadFrames, StereoRunsGiveEachSampleItsValue)
{
    for (const int32_t bits : {16, 24}) {
        SCOPED_TRACE(bits);
        const int32_t        top = bits == 16 ? 32767 : 8388607;
        // For 16 bits these are -32768, 32767, -1, 0, 1, 16384, -16385, 32512, 255 and -32513.
        // They include low bytes of all zeros or all ones, where a byte leaking from a
        // neighbouring sample would show.
        std::vector<int32_t> values = {
            -top - 1, top, -1, 0, 1, (top + 1) / 2, -(top + 1) / 2 - 1, top & ~0xFF, 0xFF, -top - 1 + 0xFF};
        uint32_t state = 7;
        // Fills up to 28 values, 14 stereo frames. The fixed start value and wrapping unsigned
        // arithmetic give the same sequence on each run.
        while (values.size() < 2 * 14) {
            state = state * 1664525u + 1013904223u;
            // Shifting the signed value right keeps the top 16 or 24 bits with their sign, so the
            // result is in the range of the sample size.
            values.push_back(static_cast<int32_t>(state) >> (32 - bits));
        }
        Bytes data;
        for (const int32_t v : values)
            for (int32_t byte = 0; byte < bits / 8; ++byte)
                data.push_back(static_cast<uint8_t>(v >> (8 * byte)));
        WaveFile wave;
        parsed(wave, "runs" + std::to_string(bits) + ".wav",
               riff({fmt(bits == 16 ? stereo16 : stereo24), chunk("data", data)}));
        const float scale = bits == 16 ? s16 : s24;
        for (const bool truncating : {false, true}) {
            const platform::FpuMode before = platform::currentFpuMode();
            // Stays in force through the checks below, so the expected products are rounded in the
            // same mode as the reader's.
            platform::ScopedFpuMode guard(truncating ? platform::truncatingFpuMode(before) : before, before);
            // Run lengths from 1 to 14 cover whole groups as well as the leftovers after them. For
            // lengths below 14 the file has more frames to offer, so the 99 after the run also
            // shows that nothing beyond the request is written.
            for (int32_t frames = 1; frames <= 14; ++frames) {
                std::vector<float> left(16, 99.0f), right(16, 99.0f);
                wave.seekFrame(0);
                ASSERT_EQ(wave.readFrames(left.data(), right.data(), frames), frames);
                for (int32_t n = 0; n < frames; ++n) {
                    EXPECT_EQ(bitsOf(left[n]), bitsOf(static_cast<float>(values[2 * n]) * scale)) << frames << " " << n;
                    EXPECT_EQ(bitsOf(right[n]), bitsOf(static_cast<float>(values[2 * n + 1]) * scale))
                        << frames << " " << n;
                }
                EXPECT_EQ(left[frames], 99.0f);
                EXPECT_EQ(right[frames], 99.0f);
            }
        }
    }
}

// Ten frames before the end of the data and a LIST chunk after it: its bytes are not samples.
TEST(ReadFrames, StopsAtTheEndOfTheData)
{
    std::vector<int16_t> values(30);
    for (size_t n = 0; n < values.size(); ++n)
        values[n] = static_cast<int16_t>(n + 1);
    Bytes data;
    for (const int16_t v : values)
        data = data + le16(static_cast<uint16_t>(v));
    WaveFile wave;
    // A fill of 0x55 reads as the sample 21845, so any LIST bytes taken for audio would replace
    // the 99 checked below.
    parsed(wave, "end.wav", riff({fmt(stereo16), chunk("data", data), chunk("LIST", Bytes(4000, 0x55))}));
    ASSERT_EQ(wave.countFrames(), 15);
    std::vector<float> left(1024, 99.0f), right(1024, 99.0f);
    wave.seekFrame(5);
    ASSERT_EQ(wave.readFrames(left.data(), right.data(), 1024), 10);
    // Frame 5 + 9 = 14 is the last one and holds values 29 and 30.
    EXPECT_EQ(left[9], 29 * s16);
    EXPECT_EQ(right[9], 30 * s16);
    EXPECT_EQ(left[10], 99.0f);
    EXPECT_EQ(wave.readFrames(left.data(), right.data(), 1024), 0);
    wave.seekFrame(15);
    EXPECT_EQ(wave.readFrames(left.data(), right.data(), 4), 0);
    // Frame 100 starts 400 bytes into the data, which is past its 60 bytes but still inside the
    // file. The read must therefore be limited by the data chunk, not just by the end of the file.
    wave.seekFrame(100);
    EXPECT_EQ(wave.readFrames(left.data(), right.data(), 4), 0);
}

// The data chunk claims more than the file holds: the count and the reads stop at the real end.
TEST(ReadFrames, FileTruncatedInsideTheData)
{
    const Bytes whole = riff({fmt(mono24), chunk("data", samples24({1, 2, 3, 4, 5, 6, 7, 8}))});
    WaveFile    wave;
    // Cutting 8 of the 24 data bytes leaves 16: five whole frames and one stray byte, which must
    // not count as a frame.
    parsed(wave, "cut-data.wav", prefix(whole, whole.size() - 8));
    EXPECT_EQ(wave.countFrames(), 5);
    float left[8], right[8];
    EXPECT_EQ(wave.readFrames(left, right, 8), 5);
    EXPECT_EQ(left[4], 5 * s24);
    EXPECT_EQ(wave.readFrames(left, right, 8), 0);
}

TEST(ReadFrames, ClaimNearTwoToThe31)
{
    WaveFile wave;
    parsed(wave, "huge-claim.wav", riff({fmt(stereo16), chunkDeclaring("data", 0x7FFFFFFFu, samples16({1, 2, 3, 4}))}));
    EXPECT_EQ(wave.countFrames(), 2);
    float left[4], right[4];
    EXPECT_EQ(wave.readFrames(left, right, 4), 2);
    // The frame offset alone, 536870910 x 4 = 2147483640, still fits; adding the 44 bytes ahead of
    // the data takes it past 2147483647.
    EXPECT_EQ(wave.seekFrame(0x7FFFFFFF / 4 - 1), -1);  // beyond an int32 offset
}

// Sizes that read as negative 32-bit numbers end the chunk list, except a data chunk's: writers to
// a pipe leave 2^31 (arecord) or 2^32 - 1 there. The frames present count, and a chunk after such
// a data chunk is never reached.
TEST(ReadFrames, DataClaimsOfTwoToThe31AndBeyond)
{
    for (const uint32_t claim : {0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFEu}) {
        SCOPED_TRACE(claim);
        WaveFile wave;
        parsed(wave, "beyond-claim.wav",
               riff({fmt(stereo16), chunkDeclaring("data", claim, samples16({1, 2, 3, 4, 5, 6}))}));
        EXPECT_EQ(wave.countFrames(), 3);
        float left[4], right[4];
        EXPECT_EQ(wave.readFrames(left, right, 4), 3);
        EXPECT_EQ(left[2], 5 * s16);
    }
    // The same size on a chunk other than data ends the walk, so the good data chunk behind it is
    // not found and the result is 4.
    WaveFile list;
    EXPECT_EQ(
        list.parse(writeFile("beyond-list.wav", riff({fmt(stereo16), chunkDeclaring("LIST", 0x80000000u, Bytes(4)),
                                                      chunk("data", samples16({1, 2}))}))
                       .c_str()),
        4);
}

TEST(ReadFrames, RequestsThatCannotBeRead)
{
    WaveFile wave;
    parsed(wave, "requests.wav", riff({fmt(stereo24), chunk("data", samples24({1, 2, 3, 4}))}));
    float     left[2] = {99.0f, 99.0f}, right[2] = {99.0f, 99.0f};
    // Taken after parsing, so only allocations made by the read requests can change it.
    const int before = nothrowArrayAllocations;
    EXPECT_EQ(wave.readFrames(left, right, 0), 0);
    EXPECT_EQ(wave.readFrames(left, right, -3), 0);
    // 6 x 2^31 - 6 bytes: refused before any allocation rather than wrapped to a small size.
    EXPECT_EQ(wave.readFrames(left, right, INT32_MAX), 0);
    EXPECT_EQ(nothrowArrayAllocations, before);
    EXPECT_EQ(left[0], 99.0f);
    // The refused requests neither moved the position nor spoiled the reader: a normal request
    // still gets both frames.
    EXPECT_EQ(wave.readFrames(left, right, 2), 2);
}

TEST(ReadFrames, NothingWithoutAUsableFile)
{
    // Covers three states in turn: never parsed, file not found, and file opened but its format
    // refused. A read must answer 0 in each of them.
    float    left[4] = {}, right[4] = {};
    WaveFile fresh;
    EXPECT_EQ(fresh.readFrames(left, right, 4), 0);
    EXPECT_EQ(fresh.countFrames(), 0);

    WaveFile missing;
    ASSERT_EQ(missing.parse((std::string(WAVE_TEST_DIR) + "/not-there.wav").c_str()), 1);
    EXPECT_EQ(missing.readFrames(left, right, 4), 0);
    EXPECT_EQ(missing.countFrames(), 0);

    WaveFile refused;
    ASSERT_EQ(refused.parse(
                  writeFile("refused.wav", riff({fmt(Format{1, 1, 44100, 8, -1}), chunk("data", Bytes(8))})).c_str()),
              3);
    EXPECT_EQ(refused.readFrames(left, right, 4), 0);
}

TEST(SeekFrame, PositionsAtFramesOfTheData)
{
    WaveFile    wave;
    const Bytes file = riff({fmt(stereo16), chunk("data", samples16({1, 2, 3, 4, 5, 6}))});
    parsed(wave, "seek.wav", file);
    // RIFF header with form type 12, fmt chunk 8 + 16, data chunk header 8: the first frame is at
    // byte 44.
    const int32_t dataStart = 12 + 24 + 8;
    EXPECT_EQ(wave.seekFrame(0), dataStart);
    EXPECT_EQ(wave.seekFrame(2), dataStart + 8);
    float left = 0, right = 0;
    ASSERT_EQ(wave.readFrames(&left, &right, 1), 1);
    EXPECT_EQ(left, 5 * s16);
    // Before the data is allowed (the header bytes then read as samples), past its end too.
    EXPECT_EQ(wave.seekFrame(-1), dataStart - 4);
    EXPECT_EQ(wave.seekFrame(1000), dataStart + 4000);
}

// Offsets before the start of the file or beyond 2^31 - 1 are refused without moving: the next
// read continues where the last one ended instead of at a wrapped position.
TEST(SeekFrame, RefusesOffsetsOutsideTheFileRange)
{
    WaveFile wave;
    parsed(wave, "seek-range.wav", riff({fmt(stereo16), chunk("data", samples16({1, 2, 3, 4, 5, 6}))}));
    float left = 0, right = 0;
    ASSERT_EQ(wave.readFrames(&left, &right, 1), 1);
    // With 4-byte frames and data at 44, frame -12 is byte -4, the first refused one below, as -11
    // would be byte 0. 0x40000000 x 4 is 2^32, which would wrap to 0 in 32 bits and pass for frame
    // 0.
    const int32_t refused[] = {-12, INT32_MIN, INT32_MAX, INT32_MAX / 4, 0x40000000};
    for (const int32_t frame : refused)
        EXPECT_EQ(wave.seekFrame(frame), -1) << frame;
    ASSERT_EQ(wave.readFrames(&left, &right, 1), 1);
    EXPECT_EQ(left, 3 * s16);
}

TEST(SeekFrame, WithoutAFileAnswersTheComputedOffset)
{
    // Without a file the answer is 0, not the -1 of a refused offset, both before any parse and
    // after a failed one.
    WaveFile wave;
    EXPECT_EQ(wave.seekFrame(10), 0);
    ASSERT_EQ(wave.parse((std::string(WAVE_TEST_DIR) + "/absent.wav").c_str()), 1);
    EXPECT_EQ(wave.seekFrame(10), 0);
}

TEST(ReadBuffer, ReplacedOnlyWhenTheRequestSizeChanges)
{
    WaveFile wave;
    parsed(wave, "buffer.wav", riff({fmt(stereo16), chunk("data", Bytes(4 * 4096))}));
    std::vector<float> left(1024), right(1024);
    // Read after the output vectors exist, so the differences below come from the reads alone.
    const int          before = nothrowArrayAllocations;
    EXPECT_EQ(wave.readFrames(left.data(), right.data(), 1024), 1024);
    EXPECT_EQ(wave.readFrames(left.data(), right.data(), 1024), 1024);
    EXPECT_EQ(nothrowArrayAllocations, before + 1);
    // Even a smaller request replaces the buffer: it follows the requested size exactly and is not
    // kept at the largest size seen.
    EXPECT_EQ(wave.readFrames(left.data(), right.data(), 1023), 1023);
    EXPECT_EQ(nothrowArrayAllocations, before + 2);
    // Only 6 of the 4096 frames are left from here. The buffer depends on the 1023 requested, not
    // the 6 delivered, so it is kept.
    wave.seekFrame(4090);
    EXPECT_EQ(wave.readFrames(left.data(), right.data(), 1023), 6);
    EXPECT_EQ(nothrowArrayAllocations, before + 2);
}

}  // namespace
