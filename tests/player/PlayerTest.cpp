// The player through its exports: pitch law, gate and rewind, direction and repeat, range,
// outputs, file changes, status reports and sleep, hostile inputs.
#include "PlayerHarness.h"
#include "WaveFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace playertest {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Expected left output for a frame of rampWave made with the same offset. The right channel
// carries the negated value.
float rampLeft(int32_t frame, int32_t offset = 0)
{
    return sampleValue(frame + offset);
}

// The speed implied by a Play Length reading over the full range of a file of `frames` frames.
double speedFromPlayLength(float playLength, int32_t frames)
{
    // Play Length counts 100 per second at the 44.1 kHz host rate, so 1000 frame steps at speed 1
    // read 100000 / 44100, about 2.27. Solving that for the speed lets a test measure it without
    // listening to the audio.
    return (frames - 1) * 100.0 / (playLength * 44100.0);
}

TEST(PitchLaw, FiveVoltsPlaysOneFramePerSampleAndAHalfRateFileAtHalfSpeed)
{
    TempWave same(rampWave(3000));
    Player   player;
    player.load(same.path());
    const auto out = player.run(2000);
    for (int32_t k = 0; k < 2000; ++k)
        ASSERT_EQ(out[k].left, rampLeft(k)) << "sample " << k;

    // At 22050 Hz each output sample advances half a frame, so sample k stands at frame k / 2 and
    // the even samples hit frames exactly.
    TempWave half(rampWave(3000, 0, 22050));
    Player   slow;
    slow.load(half.path());
    const auto halfOut = slow.run(2000);
    for (int32_t k = 0; k < 2000; k += 2)
        ASSERT_EQ(halfOut[k].left, rampLeft(k / 2)) << "sample " << k;
    // Sample 1001 stands at frame 500.5 and must be the midpoint of frames 500 and 501, computed
    // in double and brought to float by towardZero.
    const float a = rampLeft(500);
    const float b = rampLeft(501);
    EXPECT_EQ(halfOut[1001].left, towardZero(a + 0.5 * (b - a)));
}

// Between table entries the linear interpolation lies slightly above the exponential; outside
// the table the speed stays as it was.
TEST(PitchLaw, SpeedFromTheTable)
{
    const int32_t frames = 1001;
    TempWave      file(rampWave(frames));
    struct Case {
        float  pitch;
        double exact;    // 2^(10 p - 5)
        bool   onEntry;  // the pitch falls on a table entry
    };
    // The table index is (pitch + 1) * 256. Pitch 0.5 gives 384 and -1 gives 0, both whole; 0.6
    // gives 409.6, 0.4 gives 358.4 and 1/512 gives 256.5, which fall between entries.
    const Case cases[] = {
        {0.5f, 1.0, true},
        {-1.0f, std::ldexp(1.0, -15), true},
        {0.6f, 2.0, false},
        {0.4f, 0.5, false},
        {1.0f / 512.0f, std::pow(2.0, 10.0 / 512.0 - 5.0), false},
    };
    for (const Case& c : cases) {
        Player player;
        player.load(file.path());
        Inputs in;
        in.pitch = c.pitch;
        const auto   out = player.run(4, in);
        const double speed = speedFromPlayLength(out[3].playLength, frames);
        if (c.onEntry) {
            EXPECT_NEAR(speed / c.exact, 1.0, 1e-6) << "pitch " << c.pitch;
        } else {
            // Entries lie 10/256 octave apart, where a straight line exceeds the exponential by at
            // most about 9.2e-5 of its value. The lower bound proves that interpolation took
            // place, the upper one that the table is this fine.
            EXPECT_GT(speed / c.exact, 1.0 + 1e-6) << "pitch " << c.pitch;
            EXPECT_LT(speed / c.exact, 1.0 + 2e-4) << "pitch " << c.pitch;
        }
    }
}

// Speed at the first entry is 2^-15, so 1000 frame steps read a Play Length of about 74304.
// Slightly below it the index still truncates to 0 and the line through the first two entries is
// extended downwards.
TEST(PitchLaw, MinusTenVoltsIsTheFirstEntryAndBelowItFallsUnderIt)
{
    const int32_t frames = 1001;
    TempWave      file(rampWave(frames));
    Player        atEntry;
    atEntry.load(file.path());
    Inputs in;
    in.pitch = -1.0f;
    const float entryLength = atEntry.run(2, in)[1].playLength;
    EXPECT_FLOAT_EQ(entryLength, static_cast<float>((frames - 1) * 100.0 / (std::ldexp(1.0, -15) * 44100.0)));

    Player below;
    below.load(file.path());
    in.pitch = -1.001f;
    const float belowLength = below.run(2, in)[1].playLength;
    // n = 0 with the fraction -0.256: below entry 0 by 0.256 of the step to entry 1.
    const double step = std::pow(2.0, 10.0 / 256.0) - 1.0;
    // The step is about 0.02745, so the speed drops by 0.256 * 0.02745, about 0.7 percent, and
    // Play Length grows by the factor 1.00708.
    EXPECT_NEAR(belowLength / entryLength, 1.0 / (1.0 - 0.256 * step), 1e-5);
}

TEST(PitchLaw, TenVoltsAndBeyondKeepTheSpeed)
{
    TempWave file(rampWave(3000));
    // Pitch 1 gives index 512 and -1 - 2/256 gives index -2, the finite cases just outside the
    // table. The others lie far outside it or have no index at all.
    for (const float outside : {1.0f, 1.5f, -1.0f - 2.0f / 256.0f, nan, inf, -inf}) {
        Player player;
        player.load(file.path());
        const auto out = player.run(200, [&](int32_t k) {
            Inputs in;
            // The first 100 samples set speed 1 from a valid pitch. If the later value changed the
            // speed even slightly, the ramp would stop matching one frame per sample.
            in.pitch = k < 100 ? 0.5f : outside;
            return in;
        });
        for (int32_t k = 0; k < 200; ++k)
            ASSERT_EQ(out[k].left, rampLeft(k)) << "pitch " << outside << " sample " << k;
        EXPECT_EQ(out[199].playLength, out[99].playLength);
    }
}

TEST(Gate, OffOnModePlaysWhileNonZeroAndKeepsThePosition)
{
    TempWave file(rampWave(3000));
    Player   player;
    player.load(file.path());
    const auto out = player.run(300, [](int32_t k) {
        Inputs in;
        // The negative gate shows that the test is for non-zero, not for positive.
        in.gate = k < 100 ? -0.3f : k < 150 ? 0.0f : 1.0f;
        return in;
    });
    for (int32_t k = 0; k < 100; ++k)
        ASSERT_EQ(out[k].left, rampLeft(k));
    for (int32_t k = 100; k < 150; ++k) {
        ASSERT_EQ(out[k].left, 0.0f);
        ASSERT_EQ(out[k].filePos, out[99].filePos);
    }
    // The gate was closed for 50 samples, so sample 150 resumes with frame 100, the one due when
    // play stopped.
    for (int32_t k = 150; k < 300; ++k)
        ASSERT_EQ(out[k].left, rampLeft(k - 50));
}

// Gate mode 1 starts play on an edge and needs no held gate: the gate falls at sample 10 and all
// 2500 frames still sound. The edge at 700 must not restart the file, or the ramp would break
// there.
TEST(Gate, TriggerWithRepeatOffPlaysToTheEndOnce)
{
    const int32_t frames = 2500;
    TempWave      file(rampWave(frames));
    Player        player;
    player.set(Pin::pinGateMode, 1);
    player.load(file.path());
    // Edges at 0 (starts), 700 (during play: nothing) and 2800 (after the end, no rewind: silent).
    const auto out = player.run(3200, [](int32_t k) {
        Inputs in;
        in.gate = (k < 10 || (k >= 700 && k < 710) || (k >= 2800 && k < 2810)) ? 1.0f : 0.0f;
        return in;
    });
    for (int32_t k = 0; k < frames; ++k)
        ASSERT_EQ(out[k].left, rampLeft(k)) << "sample " << k;
    EXPECT_EQ(out[frames - 1].right, -rampLeft(frames - 1));
    for (int32_t k = frames; k < 3200; ++k)
        ASSERT_EQ(out[k].left, 0.0f) << "sample " << k;
    // After sample 2498 the position is 2499, the last frame, and 2499 / 2499 reads 1.
    EXPECT_FLOAT_EQ(out[frames - 2].filePos, 1.0f);  // the position after the last frame played
}

TEST(Rewind, OnlyAChangeAwayFromZeroRewinds)
{
    TempWave file(rampWave(3000));
    struct Case {
        float before;
        float after;
        bool  rewinds;
    };
    // Leaving zero counts in either direction and at any size; moving between non-zero values or
    // returning to zero does not. In the last two cases the input is already non-zero at the first
    // sample, where a rewind would only lead to frame 0, the starting position.
    for (const Case c :
         {Case{0.0f, -1.0f, true}, Case{0.0f, 0.1f, true}, Case{0.5f, 1.0f, false}, Case{-0.5f, 0.0f, false}}) {
        Player player;
        player.load(file.path());
        const auto out = player.run(200, [&](int32_t k) {
            Inputs in;
            in.rewind = k < 100 ? c.before : c.after;
            return in;
        });
        // A rewind acts within the sample that brings the change, so sample 100 already plays
        // frame 0. Without one it plays frame 100.
        EXPECT_EQ(out[100].left, rampLeft(c.rewinds ? 0 : 100)) << c.before << " -> " << c.after;
    }
}

TEST(Direction, ReverseRewindsToTheEndAndStopsBelowTheStart)
{
    const int32_t frames = 2500;
    TempWave      file(rampWave(frames));
    Player        player;
    player.set(Pin::pinDirection, 1);
    player.load(file.path());
    const auto out = player.run(frames + 100, [](int32_t k) {
        Inputs in;
        // Loading leaves the position at 0, so reverse play needs this edge to start at frame
        // 2499. It reaches frame 0 at sample 2499 and is silent after that.
        in.rewind = k == 0 ? 1.0f : 0.0f;
        return in;
    });
    for (int32_t k = 0; k < frames; ++k)
        ASSERT_EQ(out[k].left, rampLeft(frames - 1 - k)) << "sample " << k;
    for (int32_t k = frames; k < frames + 100; ++k)
        ASSERT_EQ(out[k].left, 0.0f);
}

TEST(Direction, TurningToReverseBeyondTheEndMovesToTheEnd)
{
    TempWave file(rampWave(1001));
    Player   player;
    player.load(file.path());
    // Leaves the position at frame 800, which the narrowed range then puts 600 frames past its
    // end.
    player.run(800);
    Inputs narrow;
    narrow.endAdj = 0.2f;  // end at frame 200, behind the position
    // Forward play beyond the end is silent but does not move the position back; only the turn to
    // reverse brings it to frame 200.
    EXPECT_EQ(player.run(1, narrow)[0].left, 0.0f);
    player.set(Pin::pinDirection, 1);
    const auto out = player.run(100, narrow);
    for (int32_t k = 0; k < 100; ++k)
        ASSERT_EQ(out[k].left, rampLeft(200 - k));
}

TEST(Direction, TurningInsideTheWindowPlaysBackTheSameFrames)
{
    TempWave file(rampWave(3000));
    Player   player;
    player.load(file.path());
    // After 1500 samples the position is 1500, a frame not yet played. The turn does not move it,
    // so the first reversed sample is frame 1500 and the last is frame 1.
    player.run(1500);
    player.set(Pin::pinDirection, 1);
    const auto out = player.run(1500);
    for (int32_t k = 0; k < 1500; ++k)
        ASSERT_EQ(out[k].left, rampLeft(1500 - k)) << "sample " << k;
}

// Repeat over the range or the file's loop, forward and reverse, with the seam gain.
TEST(Repeat, WrapsOverTheRangeOrTheFileLoop)
{
    const int32_t frames = 5000;
    struct Case {
        const char* name;
        int16_t     direction;
        bool        useFileLoop;
        double      lo, hi;
    };
    // The wave always carries the loop; the switch decides whether it sets the bounds. Play starts
    // outside the loop: forward from frame 0 to the first wrap at sample 4000, in reverse from
    // frame 4999 to the first wrap at sample 2999. After that each pass takes 2000 samples.
    const Case cases[] = {
        {"forward over the file", 0, false, 0, frames - 1},
        {"reverse over the file", 1, false, 0, frames - 1},
        {"forward over the loop", 0, true, 2000, 4000},
        {"reverse over the loop", 1, true, 2000, 4000},
    };
    WaveContent wave = rampWave(frames);
    wave.withLoop = true;
    wave.loopStart = 2000;
    wave.loopEnd = 4000;
    TempWave file(wave);
    for (const Case& c : cases) {
        Player player(tapedeckLibrary(), true);
        player.set(Pin::pinDirection, c.direction);
        player.set(Pin::pinUseFileLoop, c.useFileLoop ? 1 : 0);
        player.load(file.path());
        const int32_t count = 12000;
        const auto    out = player.run(count, [](int32_t k) {
            Inputs in;
            in.rewind = k == 0 ? 1.0f : 0.0f;
            return in;
        });
        // The model: wrap before the fetch, then advance by one frame.
        double p = c.direction == 0 ? 0.0 : frames - 1.0;
        for (int32_t k = 0; k < count; ++k) {
            // The test is on reaching the bound, so with the loop on, position 4000 becomes 2000
            // before the fetch and frame 4000 is not heard going forward. In reverse, frame 2000
            // is replaced by 4000 in the same way.
            if (c.direction == 0 && p >= c.hi)
                p = c.lo;
            if (c.direction == 1 && p <= c.lo)
                p = c.hi;
            const float expected =
                towardZero(static_cast<double>(rampLeft(static_cast<int32_t>(p))) * gainAt(p, c.lo, c.hi));
            ASSERT_EQ(out[k].left, expected) << c.name << ", sample " << k << ", frame " << p;
            p += c.direction == 0 ? 1.0 : -1.0;
        }
    }
}

TEST(Repeat, SeamGainIsThreeQuartersAtTheWrapAndRecoversOverThousandFrames)
{
    // The offset of 10000 keeps the ramp away from zero at frame 0; a silent frame would match
    // whatever gain was applied.
    WaveContent wave = rampWave(6000, 10000);
    wave.withLoop = true;
    wave.loopStart = 2000;
    wave.loopEnd = 5000;
    TempWave file(wave);
    Player   player(tapedeckLibrary(), true);
    player.set(Pin::pinUseFileLoop, 1);
    player.load(file.path());
    const auto    out = player.run(5000 + 400 + 1);
    // Samples 0 to 4999 play the frames of the same number. Position 5000 then equals the loop end
    // and wraps, so sample 5400 is frame 2400, 400 frames past the seam.
    const int32_t wrap = 5000;  // the sample that wraps to frame 2000
    EXPECT_EQ(out[wrap].left, towardZero(rampLeft(2000, 10000) * 0.75));
    EXPECT_EQ(out[wrap + 400].left, towardZero(static_cast<double>(rampLeft(2400, 10000)) * seamGain(400.0f)));
    // The lines around this use seamGain for their expected values, so the helper itself is tied
    // to a number here: 0.75 + 0.25 * 400 / 1000 = 0.85.
    EXPECT_NEAR(seamGain(400.0f), 0.85f, 1e-6f);
    EXPECT_EQ(out[0].left, towardZero(rampLeft(0, 10000) * 0.75));
    EXPECT_EQ(out[1].left, towardZero(static_cast<double>(rampLeft(1, 10000)) * seamGain(1.0f)));
    // A thousand frames from the start the gain is back to 1 and the sample must come through
    // unchanged.
    EXPECT_EQ(out[1000].left, rampLeft(1000, 10000));
}

// In rewind mode 1 both directions wrap to the frame chosen by File Pos instead of the opposite
// bound. From frame 1500 either end is 1500 steps away, so the wraps fall at samples 1501, 3001
// and 4501.
TEST(Repeat, RewindModeFilePosIsTheWrapTarget)
{
    const int32_t frames = 3001;
    TempWave      file(rampWave(frames));
    for (const int16_t direction : {0, 1}) {
        Player player(tapedeckLibrary(), true);
        player.set(Pin::pinRewindMode, 1);
        player.set(Pin::pinDirection, direction);
        player.load(file.path());
        Inputs in;
        in.filePos = 0.5f;  // frame 1500
        const auto out = player.run(5000, in);
        EXPECT_EQ(out[0].left, 0.0f) << "the change of File Pos is silent";
        double p = 1500.0;
        for (int32_t k = 1; k < 5000; ++k) {
            if ((direction == 0 && p >= frames - 1) || (direction == 1 && p <= 0.0))
                p = 1500.0;
            const float expected =
                towardZero(static_cast<double>(rampLeft(static_cast<int32_t>(p))) * gainAt(p, 0.0, frames - 1.0));
            ASSERT_EQ(out[k].left, expected) << "direction " << direction << ", sample " << k;
            p += direction == 0 ? 1.0 : -1.0;
        }
    }
}

TEST(Range, StartAdjAboveEndAdj)
{
    TempWave file(rampWave(10001));
    Inputs   crossed;
    crossed.startAdj = 0.625f;  // frame 6250
    crossed.endAdj = 0.375f;    // frame 3750

    Player once;
    once.load(file.path());
    // With the start above the end no frame lies in the range, and with Repeat off nothing wraps,
    // so the output stays zero.
    for (const Outputs& o : once.run(500, crossed))
        ASSERT_EQ(o.left, 0.0f);

    // Rewound to the start, which lies beyond the end: every sample wraps back to the start.
    Player repeating(tapedeckLibrary(), true);
    repeating.load(file.path());
    // Position 6250 is already past the end at 3750, so each sample wraps to 6250 again and plays
    // that one frame. Its distance from the seam stays 0 and the gain stays at 0.75.
    const float expected = towardZero(rampLeft(6250) * 0.75);  // the wrap target is a loop bound
    const auto  out = repeating.run(500, [&](int32_t k) {
        Inputs in = crossed;
        in.rewind = k == 0 ? 1.0f : 0.0f;
        return in;
    });
    for (const Outputs& o : out)
        ASSERT_EQ(o.left, expected);
}

TEST(Range, PlayLengthAndFilePosOfASecondAtTheHostRate)
{
    // 44101 frames make 44100 steps, one second at speed 1, so Play Length reads 100. The range
    // from 0.25 to 0.75 holds half of the steps and reads 50.
    TempWave file(rampWave(44101));
    Player   player;
    player.load(file.path());
    const auto out = player.run(22050);
    EXPECT_FLOAT_EQ(out[0].playLength, 100.0f);
    EXPECT_FLOAT_EQ(out[22049].filePos, 0.5f);  // the position has advanced to frame 22050

    Inputs half;
    half.startAdj = 0.25f;
    half.endAdj = 0.75f;
    EXPECT_FLOAT_EQ(player.run(1, half)[0].playLength, 50.0f);
}

TEST(FileChange, AMissingFileSilencesAllOutputsAtOnce)
{
    TempWave file(rampWave(3000));
    for (const bool repeat : {false, true}) {
        Player player(tapedeckLibrary(), repeat);
        player.load(file.path());
        const auto before = player.run(1500);
        // These three checks make the zeros below meaningful: each of the outputs was non-zero
        // just before the file went away.
        EXPECT_NE(before[1499].left, 0.0f);
        EXPECT_NE(before[1499].filePos, 0.0f);
        EXPECT_NE(before[1499].playLength, 0.0f);
        player.load("no-such-file.wav");
        // No sample is run between the failed load and this loop, so the very first one must
        // already be silent, with no tail of the old file.
        for (const Outputs& o : player.run(100)) {
            ASSERT_EQ(o.left, 0.0f);
            ASSERT_EQ(o.right, 0.0f);
            ASSERT_EQ(o.filePos, 0.0f);
            ASSERT_EQ(o.playLength, 0.0f);
        }
    }
}

TEST(FileChange, ReloadingTheSameNameRestartsAndClearsPlay)
{
    TempWave file(rampWave(3000));
    Player   player;
    player.set(Pin::pinGateMode, 1);
    player.load(file.path());
    const auto first = player.run(100);  // one edge at 0, gate held
    EXPECT_EQ(first[99].left, rampLeft(99));
    player.load(file.path());
    // The gate is still high from the first run. Reloading cleared the triggered play, and a level
    // that stays high is no new edge, so the player waits at frame 0.
    const auto held = player.run(10);
    for (const Outputs& o : held) {
        EXPECT_EQ(o.left, 0.0f);
        EXPECT_EQ(o.filePos, 0.0f);
    }
    const auto again = player.run(10, [](int32_t k) {
        Inputs in;
        // The gate has to fall before it can trigger again. The edge comes at sample 1, which
        // plays frame 0 itself.
        in.gate = k == 0 ? 0.0f : 1.0f;
        return in;
    });
    EXPECT_EQ(again[1].left, rampLeft(0));
    EXPECT_EQ(again[2].left, rampLeft(1));
}

TEST(FileChange, FilePosActsOnlyWhenItChanges)
{
    const int32_t frames = 1001;
    TempWave      file(rampWave(frames));
    Player        player;
    player.load(file.path());
    Inputs at;
    at.filePos = 0.5f;
    // The change of File Pos from 0 takes up sample 0, which is silent, and play goes on from
    // frame 500 in the next sample.
    auto out = player.run(3, at);
    EXPECT_EQ(out[0].left, 0.0f);
    EXPECT_EQ(out[1].left, rampLeft(500));

    player.load(file.path());
    // File Pos still holds 0.5, so there is no change to act on and the new file starts at frame
    // 0. Moving to 0.25 afterwards is a change and leads to frame 250.
    out = player.run(3, at);
    EXPECT_EQ(out[0].left, rampLeft(0)) << "after a file change the position is 0";

    at.filePos = 0.25f;
    out = player.run(3, at);
    EXPECT_EQ(out[0].left, 0.0f);
    EXPECT_EQ(out[1].left, rampLeft(250));
}

// In trigger mode the jump at sample 100 also ends play. File Pos reads the new position at once,
// but with no further gate edge the output stays silent, whereas in the default gate mode play
// continues from the new frame.
TEST(FileChange, FilePosChangeDuringTriggeredPlayStopsPlay)
{
    TempWave file(rampWave(3001));
    Player   player;
    player.set(Pin::pinGateMode, 1);
    player.load(file.path());
    const auto out = player.run(300, [](int32_t k) {
        Inputs in;
        in.gate = k < 5 ? 1.0f : 0.0f;
        in.filePos = k < 100 ? 0.0f : 0.5f;
        return in;
    });
    EXPECT_EQ(out[99].left, rampLeft(99));
    EXPECT_FLOAT_EQ(out[100].filePos, 0.5f);
    for (int32_t k = 100; k < 300; ++k)
        ASSERT_EQ(out[k].left, 0.0f);
}

TEST(Status, EveryInputChangeReportsTheOutputsRunning)
{
    TempWave                           file(rampWave(100));
    Player                             player;
    modhost::validate::ProbedInstance& host = player.host();
    host.setSampleClock(123456);
    // Drops the requests made while the player was set up, so the count of eight belongs to the
    // one announcement.
    host.clearRequests();
    host.announce(Pin::pinPitch, 2);
    const auto& requests = host.requests();
    ASSERT_EQ(requests.size(), 8u);
    // Each output gets a pair of requests: opcode 3, then opcode 0 with the pin, the status 2 and
    // the sample clock set above. The order of the pairs follows the order of the output pins.
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(requests[2 * i].opcode, 3);
        EXPECT_EQ(requests[2 * i + 1].opcode, 0);
        EXPECT_EQ(requests[2 * i + 1].index, Pin::pinOutputL + i);
        EXPECT_EQ(requests[2 * i + 1].value, 2);
        EXPECT_EQ(requests[2 * i + 1].ptr, 123456u);
    }
}

TEST(Status, StaticInputsSleepAfterBlockSizePlusThousandSilentSamples)
{
    modhost::InstanceOptions options;
    options.blockSize = 256;
    Player                             player(tapedeckLibrary(), false, options);
    modhost::validate::ProbedInstance& host = player.host();
    host.announce(Pin::pinGate, 0);  // every input static
    for (int32_t pin = Pin::pinOutputL; pin <= Pin::pinPlayLength; ++pin)
        EXPECT_EQ(host.outputStatus(pin), 2);

    Inputs off;
    off.gate = 0.0f;
    // The limit is 256 + 1000 = 1256 silent samples. Four blocks give 1024, the fifth reaches
    // 1280, so sleep is first requested in block 5. The run goes on regardless and the count
    // starts anew each time.
    std::vector<int32_t> sleepBlocks;
    for (int32_t block = 1; block <= 16; ++block) {
        host.clearRequests();
        player.run(256, off);
        for (const modhost::HostRequest& r : host.requests())
            if (r.opcode == static_cast<int32_t>(host::HostOpcode::sleep))
                sleepBlocks.push_back(block);
        if (block == 5) {
            const auto& requests = host.requests();
            ASSERT_EQ(requests.size(), 9u);
            // All outputs are reported static, status 1, before the sleep request, which comes
            // last.
            for (int32_t i = 0; i < 4; ++i) {
                EXPECT_EQ(requests[2 * i].opcode, 3);
                EXPECT_EQ(requests[2 * i + 1].opcode, 0);
                EXPECT_EQ(requests[2 * i + 1].value, 1);
            }
            EXPECT_EQ(requests[8].opcode, 10);
        }
    }
    // More than 256 + 1000 silent samples: after the fifth block, and five blocks after that.
    EXPECT_EQ(sleepBlocks, (std::vector<int32_t>{5, 10, 15}));
    EXPECT_TRUE(host.asleep());
    for (int32_t pin = Pin::pinOutputL; pin <= Pin::pinPlayLength; ++pin)
        EXPECT_EQ(host.outputStatus(pin), 1);
}

TEST(Status, LongSilenceWhilePlayingSwitchesToTheStaticRoutine)
{
    TempWave file(rampWave(100));
    Player   player;
    player.load(file.path());
    modhost::validate::ProbedInstance& host = player.host();
    const int32_t                      changes = host.processRoutineChanges();
    // The 100 frames of the file are followed by exactly 1024 silent samples, the most that is
    // allowed while the gate still asks for play. The next sample goes over the limit and changes
    // the process routine.
    player.run(100 + 1024);
    EXPECT_EQ(host.processRoutineChanges(), changes) << "1024 silent samples are not yet too many";
    player.run(1);
    EXPECT_EQ(host.processRoutineChanges(), changes + 1);
    // Changing the routine is not yet sleep; that takes a further stretch of silence, which the
    // next 1000 samples complete.
    EXPECT_FALSE(host.asleep());
    player.run(1000);
    EXPECT_TRUE(host.asleep());
}

TEST(HostileInputs, NotANumberAndInfinityGiveFiniteOutputs)
{
    TempWave    file(rampWave(3000));
    const float values[] = {nan, inf, -inf, 1e30f, -1e30f};
    for (const bool repeat : {false, true}) {
        for (int32_t input = 0; input < 4; ++input) {
            for (const float value : values) {
                Player player(tapedeckLibrary(), repeat);
                player.load(file.path());
                const auto out = player.run(3000, [&](int32_t k) {
                    Inputs in;
                    in.rewind = (k / 100) % 2 ? 1.0f : 0.0f;
                    // The reference binds to the one field selected by the outer loop, so the
                    // other inputs keep their ordinary values.
                    float& hostile = input == 0   ? in.pitch
                                     : input == 1 ? in.filePos
                                     : input == 2 ? in.startAdj
                                                  : in.endAdj;
                    // Three samples in seven are hostile, so the player keeps moving between bad
                    // and ordinary values and must recover each time. The rewind changes every 100
                    // samples, which is no multiple of 7, so its edges meet both kinds.
                    if (k % 7 < 3)
                        hostile = value;
                    return in;
                });
                for (const Outputs& o : out) {
                    ASSERT_TRUE(std::isfinite(o.left) && std::isfinite(o.right) && std::isfinite(o.filePos) &&
                                std::isfinite(o.playLength))
                        << "repeat " << repeat << ", input " << input << ", value " << value;
                }
                EXPECT_TRUE(player.host().guardsIntact());
            }
        }
    }
}

TEST(Instances, ASecondInstanceKeepsThePitchTable)
{
    TempWave file(rampWave(3000));
    auto     first = std::make_unique<Player>();
    Player   second;
    second.load(file.path());
    // The first instance goes away after the second has loaded but before it has run, so the
    // second must still find the table when it computes its speed. Pitch 0.6 lies between entries,
    // where interpolation gives slightly more than 2.
    first.reset();
    Inputs octaveUp;
    octaveUp.pitch = 0.6f;
    const auto out = second.run(10, octaveUp);
    EXPECT_GT(speedFromPlayLength(out[9].playLength, 3000), 2.0);
    EXPECT_NE(out[9].left, 0.0f);
}

TEST(Instances, FewerPlugsThanPinsAreNeverAddressed)
{
    TempWave file(rampWave(3000));
    for (const int32_t pins : {0, 3, 8, 13}) {
        modhost::InstanceOptions options;
        options.pinCountAnswer = pins;
        // The instance is created directly instead of through Player because one announcement has
        // to arrive before open.
        auto host = modhost::validate::ProbedInstance::create(tapedeckLibrary(), options);
        host->announce(Pin::pinGate, 2);  // before open: no plugs yet
        host->open();
        for (int32_t pin = 0; pin < 16; ++pin)
            host->announce(pin, 2);
        host->setText(Pin::pinWaveFile, file.path());
        for (const modhost::HostRequest& r : host->requests()) {
            if (r.opcode == static_cast<int32_t>(host::HostOpcode::setPinStatus)) {
                // The requests collected so far include those from before open. With 0 pins no
                // status request may appear at all, since no index is below 0.
                EXPECT_LT(r.index, pins) << pins << " pins";
            }
        }
        // Processing must also cope with the absent plugs, with a file loaded.
        for (int32_t block = 0; block < 4; ++block)
            host->process(0, 1024);
        EXPECT_TRUE(host->guardsIntact());
    }
}

}  // namespace
}  // namespace playertest
