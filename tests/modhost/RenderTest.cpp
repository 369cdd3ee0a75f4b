// Renders through the real modules: what comes out, and how the host drives them.
#include "RenderFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#if HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace modhost {
namespace {

using testing::demoLoopPath;
using testing::renderPatch;

// The player at 5 V on a host at the file's rate, once through the file.
std::string playerPatch(const std::string& extraDeckLines = "", int blockSize = 64)
{
    return "sample_rate = 22050\nblock_size = " + std::to_string(blockSize) +
           "\nseconds = 2.1\n"
           "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n\"Wave File in\" = \"" +
           demoLoopPath() +
           "\"\n"
           "Gate = 10\nRepeat = \"Off\"\nPitch = 5\n" +
           extraDeckLines;
}

float bitsToFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The player converts with rounding toward zero; the product is exact in double.
float towardZero(double exact)
{
    const float nearest = static_cast<float>(exact);
    return std::fabs(nearest) > std::fabs(exact) ? std::nextafter(nearest, 0.0f) : nearest;
}

TEST(Render, PlayerAtFiveVoltsReproducesTheFileAsLibsndfileReadsIt)
{
#if HAVE_SNDFILE
    SF_INFO  info{};
    SNDFILE* file = sf_open(demoLoopPath().c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(info.channels, 2);
    std::vector<short> expected(static_cast<size_t>(info.frames) * 2);
    ASSERT_EQ(sf_readf_short(file, expected.data(), info.frames), info.frames);
    sf_close(file);

    const auto r =
        renderPatch("player", playerPatch() + "[output]\nchannels = [\"deck.Output L\", \"deck.Output R\"]\n");
    ASSERT_GT(r.frames(), static_cast<size_t>(info.frames));
    // The player scales 16-bit samples by the float nearest 1/32766.
    const double scale = bitsToFloat(0x38000200);
    size_t       mismatches = 0;
    for (size_t n = 0; n < static_cast<size_t>(info.frames); ++n)
        for (size_t c = 0; c < 2; ++c)
            if (r.at(n, c) != towardZero(expected[n * 2 + c] * scale) && mismatches++ < 5)
                ADD_FAILURE() << "frame " << n << " channel " << c << ": " << r.at(n, c);
    EXPECT_EQ(mismatches, 0u);
    // After the last frame the player stops.
    EXPECT_EQ(r.at(r.frames() - 1, 0), 0.0f);
#else
    GTEST_SKIP() << "libsndfile exists only in the native build; cross-render.sh compares the builds";
#endif
}

TEST(Render, EqualizerAtZeroDecibelsPassesItsInput)
{
    const auto r = renderPatch("eq-flat", playerPatch() +
                                              "[[module]]\nname = \"eq\"\nlibrary = \"bandstack\"\n"
                                              "Input = \"deck.Output L\"\n"
                                              "[output]\nchannels = [\"deck.Output L\", \"eq.Output\"]\n");
    float      peak = 0.0f, worst = 0.0f;
    for (size_t n = 0; n < r.frames(); ++n) {
        peak = std::max(peak, std::fabs(r.at(n, 0)));
        worst = std::max(worst, std::fabs(r.at(n, 1) - r.at(n, 0)));
    }
    EXPECT_GT(peak, 0.1f);
    // Five sections of float arithmetic: a few units in the last place of the signal.
    EXPECT_LT(worst, 1e-6f);
}

// The render counts the time of its block loop and, of it, the modules' calls, so that the host's own
// share shows.
TEST(Render, TheBlockLoopCountsTheModulesShareOfItsTime)
{
    const auto r = renderPatch("shares", playerPatch() +
                                             "[[module]]\nname = \"eq\"\nlibrary = \"bandstack\"\n"
                                             "Input = \"deck.Output L\"\n"
                                             "[output]\nchannels = [\"eq.Output\"]\n");
    EXPECT_GT(r.result.moduleCycles, 0u);
    EXPECT_LT(r.result.moduleCycles, r.result.cycles);
}

// The player applies events at once, so the host splits its block at the event's sample: the
// direction turns exactly at sample 1000, inside a 64-sample block.
TEST(Render, FactoryModulesGetEventsAtTheirSample)
{
    const auto r = renderPatch(
        "direction", playerPatch("Direction = [[0, \"Fwd\"], [" + std::to_string(1000.0 / 22050.0) + ", \"Rev\"]]\n") +
                         "[output]\nchannels = [\"deck.File Pos\"]\n");
    for (size_t n = 2; n < 1000; ++n)
        ASSERT_GT(r.at(n, 0), r.at(n - 1, 0)) << "sample " << n;
    for (size_t n = 1000; n < 1100; ++n)
        ASSERT_LT(r.at(n, 0), r.at(n - 1, 0)) << "sample " << n;
}

// Points of several pins inside one block are told in time order, whatever the order of the pins:
// the gate (the first pin) closes and the direction turns each at its own sample.
TEST(Render, FactoryModulesGetEventsOfSeveralPinsInTimeOrder)
{
    const struct {
        int gateOff;
        int turn;
    } cases[] = {{1000, 990}, {990, 1000}};
    for (const auto& c : cases) {
        const auto r = renderPatch("pin-order",
                                   "sample_rate = 22050\nblock_size = 64\nseconds = 0.1\n"
                                   "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n\"Wave File in\" = \"" +
                                       demoLoopPath() +
                                       "\"\nRepeat = \"Off\"\nramp = \"step\"\n"
                                       "Gate = [[0, 10], [" +
                                       std::to_string(c.gateOff / 22050.0) +
                                       ", 0]]\n"
                                       "Direction = [[0, \"Fwd\"], [" +
                                       std::to_string(c.turn / 22050.0) +
                                       ", \"Rev\"]]\n[output]\nchannels = [\"deck.File Pos\"]\n");
        for (int n = 961; n < 1023; ++n) {
            const float step = r.at(static_cast<size_t>(n), 0) - r.at(static_cast<size_t>(n) - 1, 0);
            const int   expected = n >= c.gateOff ? 0 : n >= c.turn ? -1 : 1;
            ASSERT_EQ((step > 0.0f) - (step < 0.0f), expected)
                << "gate off at " << c.gateOff << ", turn at " << c.turn << ": sample " << n;
        }
    }
}

// The equalizer queues time-stamped events and splits its own block: a step of the low shelf's
// gain at sample 1000 changes a constant input's level from that sample, not at a block edge.
TEST(Render, EntryPointModulesGetEventsInTheirOwnClock)
{
    const auto r = renderPatch("eq-step",
                               "sample_rate = 44100\nblock_size = 256\nseconds = 0.05\n"
                               "[[module]]\nname = \"eq\"\nlibrary = \"bandstack\"\nInput = 1\n"
                               "ramp = \"step\"\n\"Low Gain\" = [[0, 0], [" +
                                   std::to_string(1000.0 / 44100.0) +
                                   ", 12]]\n"
                                   "[output]\nchannels = [\"eq.Output\"]\n");
    EXPECT_NEAR(r.at(999, 0), 0.1f, 1e-6f);
    EXPECT_GT(std::fabs(r.at(1000, 0) - 0.1f), 5e-5f);
}

// A module that asked to sleep is not called until an input changes: its clock stands still
// meanwhile, its outputs hold, and a later trigger wakes it.
TEST(Render, SleepingModulesWaitForAnInputChange)
{
    const auto      r = renderPatch("sleep",
                                    "sample_rate = 22050\nblock_size = 64\nseconds = 6\n"
                                         "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n"
                                         "\"Wave File in\" = \"" +
                                        demoLoopPath() +
                                        "\"\n"
                                             "\"Gate Mode\" = \"Trigger\"\nRepeat = \"Off\"\nramp = \"step\"\n"
                                             "Gate = [[0, 0], [0.1, 10], [0.2, 0], [4, 10], [4.1, 0]]\n"
                                             "Rewind = [[0, 0], [4, 10], [4.05, 0]]\n"
                                             "[output]\nchannels = [\"deck.Output L\"]\n");
    const Instance& deck = *r.patch.modules[0].instance;
    EXPECT_LT(deck.sampleClock(), static_cast<uint32_t>(r.frames()) - 22050u);
    float between = 0.0f, after = 0.0f;
    for (size_t n = 3 * 22050; n < 4 * 22050; ++n)
        between = std::max(between, std::fabs(r.at(n, 0)));
    for (size_t n = 4 * 22050; n < 5 * 22050; ++n)
        after = std::max(after, std::fabs(r.at(n, 0)));
    EXPECT_EQ(between, 0.0f);
    EXPECT_GT(after, 0.1f);
}

TEST(Render, UntilSilentStopsWhenThePlayerSleeps)
{
    const auto r = renderPatch("until-silent",
                               "sample_rate = 22050\nblock_size = 64\nuntil_silent = true\n"
                               "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n"
                               "\"Wave File in\" = \"" +
                                   demoLoopPath() +
                                   "\"\n"
                                   "\"Gate Mode\" = \"Trigger\"\nRepeat = \"Off\"\nramp = \"step\"\n"
                                   "Gate = [[0, 0], [0.5, 10], [0.6, 0]]\n"
                                   "[output]\nchannels = [\"deck.Output L\"]\n");
    EXPECT_FALSE(r.result.reachedLimit);
    // Half a second of waiting, the file's 44096 frames, then the player's wait before it sleeps.
    EXPECT_GT(r.frames(), 11025u + 44096u);
    EXPECT_LT(r.frames(), 11025u + 44096u + 4096u);
}

TEST(Render, LinearAutomationMovesBetweenPoints)
{
    const auto r = renderPatch("ramp",
                               "sample_rate = 1000\nblock_size = 16\nseconds = 1\n"
                               "[[module]]\nname = \"eq\"\nlibrary = \"bandstack\"\n"
                               "Input = [[0.1, 0], [0.3, 2], [0.3, -1], [0.5, -1]]\n"
                               "[output]\nchannels = [\"eq.Output\"]\n");
    // Through a flat equalizer: the input's volts over 10, up to float rounding.
    const struct {
        size_t sample;
        float  value;
    } expected[] = {{0, 0.0f}, {100, 0.0f}, {200, 0.1f}, {299, 0.199f}, {300, -0.1f}, {400, -0.1f}, {900, -0.1f}};
    for (const auto& e : expected)
        EXPECT_NEAR(r.at(e.sample, 0), e.value, 1e-5f) << "sample " << e.sample;
}

// Each list may say how it moves, whatever its module says: a stepped input beside a gliding one.
TEST(Render, EachAutomationListHasItsOwnRamp)
{
    const auto r = renderPatch("list-ramp",
                               "sample_rate = 1000\nblock_size = 16\nseconds = 1\n"
                               "[[module]]\nname = \"stepped\"\nlibrary = \"bandstack\"\nramp = \"step\"\n"
                               "Input = [[0, 0], [0.5, 5]]\n"
                               "[[module]]\nname = \"gliding\"\nlibrary = \"bandstack\"\nramp = \"step\"\n"
                               "Input = { ramp = \"linear\", points = [[0, 0], [0.5, 5]] }\n"
                               "[[module]]\nname = \"plain\"\nlibrary = \"bandstack\"\n"
                               "Input = [[0, 0], [0.5, 5]]\n"
                               "[output]\nchannels = [\"stepped.Output\", \"gliding.Output\", "
                               "\"plain.Output\"]\n");
    EXPECT_EQ(r.at(250, 0), 0.0f);
    EXPECT_NEAR(r.at(250, 1), 0.25f, 1e-5f);
    // A list and a module that give no ramp move linearly.
    EXPECT_NEAR(r.at(250, 2), 0.25f, 1e-5f);
    for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(r.at(600, c), 0.5f, 1e-5f) << "channel " << c;
}

// Pulses are a stepped list that starts and ends at 0 V, written once per trigger.
TEST(Render, PulsesAreTheSteppedListTheyStandFor)
{
    const std::string header =
        "sample_rate = 1000\nblock_size = 16\nseconds = 0.5\n"
        "[[module]]\nname = \"eq\"\nlibrary = \"bandstack\"\n";
    const std::string output = "[output]\nchannels = [\"eq.Output\"]\nformat = \"float\"\n";
    const auto        pulses =
        renderPatch("pulses", header + "Input = { pulses = [0.1, 0.3], width_ms = 20, volts = 5 }\n" + output);
    const auto list = renderPatch("pulse-list", header +
                                                    "ramp = \"step\"\n"
                                                    "Input = [[0, 0], [0.1, 5], [0.12, 0], [0.3, 5], [0.32, 0]]\n" +
                                                    output);
    EXPECT_EQ(pulses.samples, list.samples);
    const struct {
        size_t sample;
        float  value;
    } expected[] = {{99, 0.0f}, {100, 0.5f}, {119, 0.5f}, {120, 0.0f}, {299, 0.0f}, {300, 0.5f}, {320, 0.0f}};
    for (const auto& e : expected)
        EXPECT_NEAR(pulses.at(e.sample, 0), e.value, 1e-5f) << "sample " << e.sample;
    // Ten volts and ten milliseconds unless the table says otherwise.
    const auto defaults = renderPatch("pulse-defaults", header + "Input = { pulses = [0.2] }\n" + output);
    EXPECT_NEAR(defaults.at(205, 0), 1.0f, 1e-5f);
    EXPECT_EQ(defaults.at(210, 0), 0.0f);
}

}  // namespace
}  // namespace modhost
