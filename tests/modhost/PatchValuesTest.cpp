// The patch language's values beyond plain volts: sums of outputs, values with units, repeating
// lists and command-line overrides, each against the plain patch it stands for.
#include "RenderFixture.h"

#include "bandstack/ControlUnits.h"
#include "modhost/patch/PatchFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace modhost {
namespace {

using testing::demoLoopPath;
using testing::renderPatch;

// The pitch goes in unquoted, so a caller can pass a number, a quoted value with a unit, a list or
// an inline table. The text ends inside the module's table, so pin lines appended to it still
// belong to this deck.
std::string deck(const std::string& name, const std::string& pitch)
{
    return "[[module]]\nname = \"" + name + "\"\nlibrary = \"tapedeck\"\n\"Wave File in\" = \"" + demoLoopPath() +
           "\"\nGate = 10\nPitch = " + pitch + "\n";
}

// These keys belong to no table, so the header must come before the first [[module]].
const char* header = "sample_rate = 44100\nblock_size = 100\nseconds = 1\n";

// A pin value is a tenth of its volts: 0.5 is written as 5. The float times ten is exact in
// double, and 17 significant digits bring back the same double when read, so the text adds no
// rounding of its own.
std::string exactVolts(float pinValue)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(pinValue) * 10.0);
    return text;
}

// Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as different. The sizes
// are checked first, since memcmp would otherwise run past the end of a shorter b.
void expectSameBits(const testing::Rendered& a, const testing::Rendered& b)
{
    ASSERT_EQ(a.samples.size(), b.samples.size());
    EXPECT_EQ(std::memcmp(a.samples.data(), b.samples.data(), a.samples.size() * sizeof(float)), 0);
}

TEST(PatchValues, TwoDecksSummedAreTheSumOfTheirSeparateRenders)
{
    const auto a = renderPatch("deck-a", header + deck("a", "5") + "[output]\nchannels = [\"a.Output L\"]\n");
    const auto b = renderPatch("deck-b", header + deck("b", "5.5") + "[output]\nchannels = [\"b.Output L\"]\n");
    // Channel 0 is a plain list, summed at unity; channel 1 gives each output its own gain, in the
    // order of the outputs.
    const auto both =
        renderPatch("decks-summed", header + deck("a", "5") + deck("b", "5.5") +
                                        "[output]\nchannels = [[\"a.Output L\", \"b.Output L\"], "
                                        "{ sum = [\"a.Output L\", \"b.Output L\"], gain_db = [-6, 0] }]\n");
    ASSERT_EQ(both.frames(), a.frames());
    // -6 dB is a factor of about 0.501; the 0 dB of the second deck is a factor of 1.
    const double half = std::pow(10.0, -6.0 / 20.0);
    size_t       differ = 0, loud = 0;
    for (size_t i = 0; i < a.frames(); ++i) {
        differ += both.at(i, 0) != a.at(i, 0) + b.at(i, 0);
        // The weighted sum is formed in double and rounded to float once, at the end. Rounding
        // each product first could change the last bit, and the comparison is exact.
        differ += both.at(i, 1) != static_cast<float>(a.at(i, 0) * half + static_cast<double>(b.at(i, 0)));
        loud += a.at(i, 0) != 0.0f && b.at(i, 0) != 0.0f;
    }
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(loud, a.frames() / 2);  // both decks play: the sum is no copy of one of them
}

TEST(PatchValues, AnInputSumFeedsTheModuleWhatTheOutputSumWrites)
{
    const std::string decks = header + deck("a", "5") + deck("b", "5.5");
    // The same pair of outputs is summed twice in one render, once at the equalizer's input and
    // once at the output, so both channels see identical decks.
    const auto        summed =
        renderPatch("input-sum",
                    decks +
                        "[[module]]\nname = \"eq\"\nlibrary = \"bandstack\"\nInput = [\"a.Output L\", \"b.Output L\"]\n"
                        "[output]\nchannels = [\"eq.Output\", [\"a.Output L\", \"b.Output L\"]]\n");
    size_t differ = 0;
    for (size_t i = 0; i < summed.frames(); ++i)
        differ += summed.at(i, 0) != summed.at(i, 1);  // the equalizer at 0 dB passes its input
    EXPECT_EQ(differ, 0u);
}

TEST(PatchValues, ValuesWithUnitsDesignWhatTheirVoltsDesign)
{
    const std::string eqStart = "[[module]]\nname = \"eq\"\nlibrary = \"bandstack\"\nInput = \"a.Output L\"\n";
    const std::string out = "[output]\nchannels = [\"eq.Output\"]\n";
    // Each case pairs a quoted value with the pin value that the equalizer's own conversion gives
    // for it.
    const struct {
        const char* pin;
        const char* unitValue;
        float       pinValue;
    } cases[] = {
        {"Mid Cut", "\"1 kHz\"", bandstack::frequencyToPin(1000.0f)},
        {"Low Cut", "\"100 Hz\"", bandstack::frequencyToPin(100.0f)},
        {"Mid Gain", "\"6 dB\"", bandstack::gainToPin(6.0f)},
        {"Mid-Hi BW", "\"0.25 oct\"", bandstack::widthToPin(0.25f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pin);
        // A flat equalizer passes its input, so a cut or bandwidth would leave no trace without
        // gains, and the renders would match whatever the value. The Mid Gain case leaves these
        // lines out, because TOML refuses the same key twice in a table.
        const std::string gain =
            std::string(c.pin) == "Mid Gain" ? "" : "\"Mid Gain\" = 9\n\"Mid-Hi Gain\" = -9\n\"Low Gain\" = 6\n";
        const auto units = renderPatch("units", header + deck("a", "5") + eqStart + gain + "\"" + c.pin +
                                                    "\" = " + c.unitValue + "\n" + out);
        const auto volts = renderPatch("volts", header + deck("a", "5") + eqStart + gain + "\"" + c.pin +
                                                    "\" = " + exactVolts(c.pinValue) + "\n" + out);
        expectSameBits(units, volts);
        // In automation points alike, beside plain volts.
        const auto unitPoints = renderPatch("unit-points", header + deck("a", "5") + eqStart + gain + "\"" + c.pin +
                                                               "\" = [[0, 3], [0.5, " + c.unitValue + "]]\n" + out);
        const auto voltPoints =
            renderPatch("volt-points", header + deck("a", "5") + eqStart + gain + "\"" + c.pin +
                                           "\" = [[0, 3], [0.5, " + exactVolts(c.pinValue) + "]]\n" + out);
        expectSameBits(unitPoints, voltPoints);
    }
    // Semitones count from the file's own speed at 5 V, twelve to the volt.
    const std::string deckOut = "[output]\nchannels = [\"a.Output L\"]\n";
    // Twelve semitones down are one volt: 5 - 12/12 = 4.
    expectSameBits(renderPatch("st", header + deck("a", "\"-12 st\"") + deckOut),
                   renderPatch("st-volts", header + deck("a", "4") + deckOut));
    // 5 + 7/12 is about 5.583 V. It is divided by ten because exactVolts takes a pin value, and so
    // passes through float like the other cases.
    expectSameBits(
        renderPatch("st7", header + deck("a", "\"+7 st\"") + deckOut),
        renderPatch("st7-volts",
                    header + deck("a", exactVolts(static_cast<float>((5.0 + 7.0 / 12.0) / 10.0))) + deckOut));
}

TEST(PatchValues, ARepeatingListIsItsPassesWrittenOut)
{
    const std::string out = "[output]\nchannels = [\"a.Output L\"]\n";
    // Two seconds hold four passes of the half-second list below.
    const std::string header2 = "sample_rate = 44100\nblock_size = 100\nseconds = 2\n";
    // The pass starting at 0.5 turns the points 0 and 0.25 into 0.5 and 0.75. With no count given,
    // the passes go on to the end of the render.
    expectSameBits(
        renderPatch("repeating",
                    header2 + deck("a", "{ ramp = \"step\", points = [[0, 5], [0.25, 6]], repeat_every = 0.5 }") + out),
        renderPatch("written-out", header2 +
                                       deck("a",
                                            "{ ramp = \"step\", points = [[0, 5], [0.25, 6], [0.5, 5], [0.75, 6], "
                                            "[1, 5], [1.25, 6], [1.5, 5], [1.75, 6]] }") +
                                       out));
    // The second pulse falls at 0.1 + 0.6 = 0.7. A third would fall at 1.3, still inside the two
    // seconds, so the render also shows that the count ends the repeats.
    expectSameBits(
        renderPatch("counted", header2 + deck("a", "[[0, 5]]") +
                                   "\"Gate Mode\" = \"Trigger\"\nRewind = { pulses = [0.1], repeat_every = 0.6, "
                                   "repeat_count = 2 }\n" +
                                   out),
        renderPatch("counted-out", header2 + deck("a", "[[0, 5]]") +
                                       "\"Gate Mode\" = \"Trigger\"\nRewind = { pulses = [0.1, 0.7] }\n" + out));
}

TEST(PatchValues, OverridesStandInForTheFilesOwnValues)
{
    const std::string out = "[output]\nchannels = [\"a.Output L\"]\n";
    const std::string path = testing::writePatch("overridden", header + deck("a", "5") + out);
    // A bare key reaches the top level, and a dotted one a module by its name or the output table.
    // Pitch replaces a value in the file, while Direction and gain_db are not in the file at all.
    const Patch       patch = loadPatchFile(path, {"seconds=0.5", "a.Pitch=6", "a.Direction=Rev", "output.gain_db=-3"});
    EXPECT_EQ(patch.seconds, 0.5);
    EXPECT_EQ(patch.gainDb, -3.0);
    // Counting the matches catches a pin that is missing, which the loop alone would pass over,
    // and one listed twice.
    int found = 0;
    for (const PinSetting& setting : patch.modules[0].pins) {
        if (setting.pin == "Pitch") {
            EXPECT_EQ(setting.kind, PinSetting::Kind::number);
            EXPECT_EQ(setting.volts, 6.0);
            ++found;
        }
        if (setting.pin == "Direction") {
            EXPECT_EQ(setting.kind, PinSetting::Kind::text);  // a bare word is taken as a text
            EXPECT_EQ(setting.text, "Rev");
            ++found;
        }
    }
    EXPECT_EQ(found, 2);
}

}  // namespace
}  // namespace modhost
