// The limits of what a WAVE file holds, in the writer of each build: a header states its sizes in
// 32 bits and its channels in 16, so a writer refuses what it cannot state instead of wrapping it.
#include "modhost/output/WaveWriter.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace modhost {
namespace {

TEST(WaveWriter, ChannelsFromOneTo1024)
{
    const struct {
        int32_t channels;
        bool    opens;
    } cases[] = {{0, false}, {1, true}, {2, true}, {1024, true}, {1025, false}, {65537, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        const std::string path = "channels-" + std::to_string(c.channels) + ".wav";
        std::remove(path.c_str());
        std::unique_ptr<WaveWriter> writer = makeWaveWriter();
        try {
            writer->open(path, c.channels, 44100, SampleFormat::pcm16);
            EXPECT_TRUE(c.opens);
            writer->close();
        } catch (const Error& e) {
            EXPECT_FALSE(c.opens) << e.what();
            EXPECT_EQ(e.kind(), ErrorKind::output);
            EXPECT_STREQ(e.what(), (std::to_string(c.channels) + " channels; a WAVE file holds 1 to 1024").c_str());
            EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
        }
        std::remove(path.c_str());
    }
}

// The refusal comes before a sample is read: the block given here is far smaller than the
// frames it claims.
TEST(WaveWriter, NoWritePastFourGibibytes)
{
    for (const SampleFormat format : {SampleFormat::pcm16, SampleFormat::pcm24, SampleFormat::float32}) {
        SCOPED_TRACE(sampleFormatName(format));
        std::unique_ptr<WaveWriter> writer = makeWaveWriter();
        writer->open("limit.wav", 1024, 44100, format);
        const float block[1024] = {};
        writer->write(block, 1);
        const uint64_t frameBytes = 1024 * bytesPerSample(format);
        const int32_t  most = static_cast<int32_t>((maxWaveDataBytes - frameBytes) / frameBytes);
        try {
            writer->write(block, most + 1);
            ADD_FAILURE() << "the write was taken";
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "the data would pass the 4 GiB a WAVE file holds");
        }
        writer->close();
        std::remove("limit.wav");
    }
}

}  // namespace
}  // namespace modhost
