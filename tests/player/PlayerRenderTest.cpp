// Long renders at the recorded speed against the file's samples: on Linux as libsndfile reads
// them, elsewhere as they were written. Forward and reverse, with and without Repeat, across
// many window refills and in blocks that do not divide the window.
#include "PlayerHarness.h"
#include "WaveFixture.h"

#include <gtest/gtest.h>

#if PLAYER_WITH_SNDFILE
#include <sndfile.h>
#endif

namespace playertest {
namespace {

// Samples as integers of the file's own width, not yet scaled. A mono file has the same values in
// both vectors, so the comparison needs no special case for it.
struct Channels {
    std::vector<int32_t> left;
    std::vector<int32_t> right;
};

// Noise that reaches both ends of the 16-bit range, different on each channel.
WaveContent noiseWave(int32_t frames, int32_t bits, int32_t channels)
{
    WaveContent wave;
    wave.bits = bits;
    wave.channels = channels;
    uint32_t      state = 12345;
    // The state fills 32 bits, so shifting right by 8 leaves a signed 24-bit value and by 16 a
    // signed 16-bit one: a state of 0x80000000 gives -32768 at 16 bits.
    const int32_t shift = bits == 24 ? 8 : 16;
    for (int32_t n = 0; n < frames; ++n) {
        state = state * 1664525u + 1013904223u;
        wave.left.push_back(static_cast<int32_t>(state) >> shift);
        // The second step is taken for mono too, so the left channel is the same noise whether the
        // wave has one channel or two.
        state = state * 1664525u + 1013904223u;
        if (channels == 2)
            wave.right.push_back(static_cast<int32_t>(state) >> shift);
    }
    return wave;
}

Channels referenceSamples(const std::string& path, const WaveContent& wave)
{
    Channels c;
#if PLAYER_WITH_SNDFILE
    SF_INFO  info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        ADD_FAILURE() << "libsndfile cannot open " << path;
        // The empty result makes the caller's size assertion end the test before any sample is
        // indexed.
        return c;
    }
    std::vector<int> frames(static_cast<size_t>(info.frames * info.channels));
    // This call counts in frames, not single values, while the buffer holds frames times channels.
    sf_readf_int(file, frames.data(), info.frames);
    sf_close(file);
    const int32_t shift = wave.bits == 24 ? 8 : 16;  // libsndfile left-justifies to 32 bits
    for (sf_count_t n = 0; n < info.frames; ++n) {
        c.left.push_back(frames[static_cast<size_t>(n * info.channels)] >> shift);
        // Picks the last channel of the frame: index 2n + 1 in stereo, and n in mono, which is the
        // left sample again.
        c.right.push_back(frames[static_cast<size_t>(n * info.channels + info.channels - 1)] >> shift);
    }
#else
    (void)path;
    c.left = wave.left;
    c.right = wave.channels == 2 ? wave.right : wave.left;
#endif
    return c;
}

TEST(Render, RecordedSpeedMatchesTheFileSampleForSample)
{
    struct Format {
        int32_t bits;
        int32_t channels;
    };
    struct Play {
        const char* name;
        int16_t     direction;
        bool        repeat;
        int32_t     block;
    };
    const Format formats[] = {{16, 2}, {24, 2}, {16, 1}};
    const Play   plays[] = {
          {"forward", 0, false, 256},
          {"reverse", 1, false, 300},
          {"forward, repeating", 0, true, 1000},
          {"reverse, repeating", 1, true, 77},
    };
    const int32_t frames = 50000;
    for (const Format& format : formats) {
        const WaveContent wave = noiseWave(frames, format.bits, format.channels);
        TempWave          file(wave);
        const Channels    reference = referenceSamples(file.path(), wave);
        ASSERT_EQ(reference.left.size(), static_cast<size_t>(frames));
        for (const Play& play : plays) {
            Player player(tapedeckLibrary(), play.repeat);
            player.set(Pin::pinDirection, play.direction);
            player.load(file.path());
            // 125000 samples. With Repeat on, a pass takes 49999 samples, so the render crosses
            // two seams; with it off, the last 75000 samples must be silent.
            const int32_t count = frames * 5 / 2;
            const auto    out = player.run(
                   count,
                   [](int32_t k) {
                    Inputs in;
                    // The rewind at the first sample is what puts reverse play on the last frame,
                    // since a loaded file starts at position 0. Going forward it changes nothing.
                    in.rewind = k == 0 ? 1.0f : 0.0f;
                    return in;
                },
                   play.block);

            const double last = frames - 1.0;
            double       p = play.direction == 0 ? 0.0 : last;
            for (int32_t k = 0; k < count; ++k) {
                float left = 0.0f;
                float right = 0.0f;
                // The wrap comes before the fetch, so the bound that triggers it is not heard:
                // forward, position 49999 becomes 0 and frame 49999 is skipped; in reverse, frame
                // 0 is skipped.
                if (play.repeat) {
                    if (play.direction == 0 && p >= last)
                        p = 0.0;
                    if (play.direction == 1 && p <= 0.0)
                        p = last;
                }
                // With Repeat off the position comes to rest one step outside the file, at 50000
                // or -1, and the expected output stays zero from there.
                if (p >= 0.0 && p <= last) {
                    const size_t n = static_cast<size_t>(p);
                    left = sampleValue(reference.left[n], format.bits);
                    right = sampleValue(reference.right[n], format.bits);
                    if (play.repeat) {
                        const float gain = gainAt(p, 0.0, last);
                        // The product is formed in double and then brought to float by towardZero;
                        // the comparison below is exact, so another rounding here would fail it.
                        left = towardZero(static_cast<double>(left) * gain);
                        right = towardZero(static_cast<double>(right) * gain);
                    }
                    p += play.direction == 0 ? 1.0 : -1.0;
                }
                ASSERT_EQ(out[k].left, left) << format.bits << "-bit, " << play.name << ", sample " << k;
                ASSERT_EQ(out[k].right, right) << format.bits << "-bit, " << play.name << ", sample " << k;
            }
        }
    }
}

}  // namespace
}  // namespace playertest
