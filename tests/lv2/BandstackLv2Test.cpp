// bandstack.lv2's two plug-ins in the lilv host, as a DAW runs them: the bypass switched both ways
// while a tone plays, the band groups as hosts list them, the factory presets loaded through lilv,
// the inline display's picture drawn through its interface, and the curve it draws against the
// plug-in's output.
#include "LilvHost.h"

#include "bandstack/ControlUnits.h"
#include "lv2/bandstack/InlineDisplay.h"
#include "lv2/bandstack/ResponseCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using lv2test::HostOptions;
using lv2test::LilvHost;

constexpr const char* monoUri = "urn:tapedeck-bandstack:bandstack";
constexpr const char* stereoUri = "urn:tapedeck-bandstack:bandstack-stereo";
constexpr double      rate = 48000.0;
constexpr uint32_t    block = 256;
constexpr double      fadeSamples = 0.010 * rate;

// The fifteen controls, in the order of the equalizer's pins 1 to 15.
constexpr const char* controlSymbols[] = {"low_cut",    "low_slope",  "low_gain", "midlo_cut", "midlo_bw",
                                          "midlo_gain", "mid_cut",    "mid_bw",   "mid_gain",  "midhi_cut",
                                          "midhi_bw",   "midhi_gain", "hi_cut",   "hi_slope",  "hi_gain"};

HostOptions optionsFor(const char* uri)
{
    HostOptions options;
    options.sampleRate = rate;
    options.blockSize = block;
    options.uri = uri;
    return options;
}

// A 100 Hz tone, which a +12 dB low shelf at 200 Hz lifts well above the input.
std::vector<float> tone(size_t frames)
{
    std::vector<float> samples(frames);
    for (size_t n = 0; n < frames; ++n)
        samples[n] = static_cast<float>(0.2 * std::sin(2.0 * M_PI * 100.0 * static_cast<double>(n) / rate));
    return samples;
}

// Runs `blocks` blocks of `input` from block `first` on; `switches` gives the enabled control's
// value from a block on.
void play(LilvHost& host, const std::vector<float>& input, uint32_t first, uint32_t blocks,
          const std::map<uint32_t, float>& switches = {})
{
    for (uint32_t b = first; b < first + blocks; ++b) {
        const auto found = switches.find(b);
        if (found != switches.end())
            host.setControl("enabled", found->second);
        host.setInput(&input[b * block], &input[b * block], block);
        host.run(block);
    }
}

// Bypassed and enabled again while a lifted tone plays, against the same run never bypassed: no
// step between two samples larger than the larger step of the input or the equalizer's output
// plus their largest difference spread over the fade; the input itself once the fade to bypass is
// over; and, once the fade back is over, the equalizer's output to the bit (it kept running).
TEST(BandstackLv2, BypassFadesBothWaysWithoutAStep)
{
    for (const char* uri : {monoUri, stereoUri}) {
        SCOPED_TRACE(uri);
        const uint32_t           blocks = 60, off = 20, on = 40;
        const std::vector<float> input = tone(blocks * block);
        LilvHost                 reference(optionsFor(uri)), switched(optionsFor(uri));
        for (LilvHost* host : {&reference, &switched}) {
            host->setControl("low_cut", 200.0f);
            host->setControl("low_gain", 12.0f);
            host->activate();
        }
        play(reference, input, 0, blocks);
        play(switched, input, 0, blocks, {{off, 0.0f}, {on, 1.0f}});
        const std::vector<float>& wet = reference.left();
        const std::vector<float>& out = switched.left();
        ASSERT_EQ(out.size(), input.size());

        double widest = 0.0;
        for (size_t n = 0; n < input.size(); ++n)
            widest = std::max(widest, std::abs(double(wet[n]) - input[n]));
        ASSERT_GT(widest, 0.2) << "the tone must be lifted for a step to show";
        for (size_t n = 1; n < out.size(); ++n) {
            const double allowed =
                std::max(std::abs(double(wet[n]) - wet[n - 1]), std::abs(double(input[n]) - input[n - 1])) +
                widest / fadeSamples + 1e-6;
            ASSERT_LE(std::abs(double(out[n]) - out[n - 1]), allowed) << "sample " << n;
        }
        const auto fadeEnd = [](uint32_t b) { return b * block + static_cast<size_t>(fadeSamples); };
        for (size_t n = 0; n < out.size(); ++n) {
            if (n < off * block || n >= fadeEnd(on)) {
                ASSERT_EQ(out[n], wet[n]) << "enabled, sample " << n;
            } else if (n >= fadeEnd(off) && n < on * block) {
                ASSERT_EQ(out[n], input[n]) << "bypassed, sample " << n;
            }
        }
        if (std::string(uri) == stereoUri) {
            EXPECT_EQ(switched.right(), switched.left()) << "both channels fade alike";
        }
    }
}

// jalv and others list groups by name: the bands' names sort in the order of the chain.
TEST(BandstackLv2, BandGroupsSortFromLowToHigh)
{
    LilvHost                 host(optionsFor(stereoUri));
    std::vector<std::string> chain;
    for (const char* symbol : {"low_gain", "midlo_gain", "mid_gain", "midhi_gain", "hi_gain"})
        chain.push_back(host.groupName(symbol));
    EXPECT_EQ(chain.front(), "1 Low shelf");
    std::vector<std::string> sorted = chain;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, chain);
    EXPECT_EQ(host.groupName("mid_on"), host.groupName("mid_cut"));
}

// Both plug-ins have the three factory presets, and loading one sets the controls it names.
TEST(BandstackLv2, PresetsLoadThroughLilvAndSetTheControls)
{
    const std::map<std::string, std::map<std::string, float>> expected = {
        {"Low cut", {{"low_cut", 100.0f}, {"low_gain", -24.0f}, {"hi_gain", 0.0f}}},
        {"Presence lift", {{"midhi_cut", 4000.0f}, {"midhi_gain", 4.0f}, {"low_gain", 0.0f}}},
        {"Telephone band", {{"low_cut", 300.0f}, {"low_gain", -24.0f}, {"hi_cut", 3400.0f}, {"hi_gain", -24.0f}}},
    };
    for (const char* uri : {monoUri, stereoUri}) {
        SCOPED_TRACE(uri);
        LilvHost host(optionsFor(uri));
        host.activate();
        const std::vector<lv2test::Preset> presets = host.presets();
        ASSERT_EQ(presets.size(), expected.size());
        for (const lv2test::Preset& preset : presets) {
            ASSERT_TRUE(expected.count(preset.label)) << preset.label;
            // Whatever was set before, the preset's values count.
            host.setControl("low_gain", 7.0f);
            host.setControl("mid_on", 0.0f);
            host.loadPreset(preset.uri);
            for (const auto& [symbol, value] : expected.at(preset.label))
                EXPECT_EQ(host.control(symbol), value) << preset.label << ": " << symbol;
            EXPECT_EQ(host.control("mid_on"), 1.0f) << preset.label;
        }
    }
}

// The picture's level in dB at a column, from the curve's pixels: its highest or lowest row.
double curveDecibelsAt(const LV2_Inline_Display_Image_Surface& surface, double hz, bool highest, uint32_t colour)
{
    using lv2::InlineDisplay;
    const int        column = static_cast<int>(std::log(hz / InlineDisplay::lowestHz) /
                                        std::log(InlineDisplay::highestHz / InlineDisplay::lowestHz) * surface.width);
    std::vector<int> rows;
    for (int y = 0; y < surface.height; ++y) {
        const auto* const row = reinterpret_cast<const uint32_t*>(surface.data + y * surface.stride);
        if (row[column] == colour)
            rows.push_back(y);
    }
    if (rows.empty())
        return NAN;
    const int y = highest ? rows.front() : rows.back();
    return InlineDisplay::topDecibels * (1.0 - 2.0 * (y + 0.5) / surface.height);
}

// Through the interface, as a mixer strip asks for it: the curve reads each band's gain at its
// centre, 0 dB far from every band, and turns grey when the equalizer is bypassed; every change of
// the controls asks for a new picture. A host that leaves no room gets none.
TEST(BandstackLv2, InlineDisplayDrawsTheResponseCurve)
{
    for (const char* uri : {monoUri, stereoUri}) {
        SCOPED_TRACE(uri);
        LilvHost          host(optionsFor(uri));
        const auto* const display =
            static_cast<const LV2_Inline_Display_Interface*>(host.extensionData(LV2_INLINEDISPLAY__interface));
        ASSERT_NE(display, nullptr);
        host.setControl("midlo_cut", 300.0f);
        host.setControl("midlo_gain", -9.0f);
        host.setControl("midhi_cut", 5000.0f);
        host.setControl("midhi_gain", 12.0f);
        host.activate();
        const std::vector<float> silence(block, 0.0f);
        host.setInput(silence.data(), silence.data(), block);
        host.run(block);
        EXPECT_GE(host.drawsQueued(), 1);

        const LV2_Inline_Display_Image_Surface* surface = display->render(host.handle(), 400, 300);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->width, 400);
        EXPECT_EQ(surface->height, 200);
        const double   perRow = 2.0 * lv2::InlineDisplay::topDecibels / surface->height;
        const uint32_t colour = lv2::InlineDisplay::curveColour;
        EXPECT_NEAR(curveDecibelsAt(*surface, 5000.0, true, colour), 12.0, 1.5 * perRow);
        EXPECT_NEAR(curveDecibelsAt(*surface, 300.0, false, colour), -9.0, 1.5 * perRow);
        EXPECT_NEAR(curveDecibelsAt(*surface, 25.0, true, colour), 0.0, 1.5 * perRow);

        // A band switched off is flat; the bypass greys the curve.
        const int drawn = host.drawsQueued();
        host.setControl("midhi_on", 0.0f);
        host.setControl("enabled", 0.0f);
        host.run(block);
        EXPECT_GT(host.drawsQueued(), drawn);
        surface = display->render(host.handle(), 400, 120);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->height, 120);
        const uint32_t grey = lv2::InlineDisplay::bypassedColour;
        EXPECT_NEAR(curveDecibelsAt(*surface, 5000.0, true, grey), 0.0,
                    2.0 * lv2::InlineDisplay::topDecibels / surface->height * 1.5);
        EXPECT_TRUE(std::isnan(curveDecibelsAt(*surface, 5000.0, true, colour)));

        // A host that leaves no room gets no picture, never one larger than it asked for.
        for (const auto& [width, maxHeight] : {std::pair{0u, 100u}, std::pair{100u, 0u}, std::pair{0u, 0u}})
            EXPECT_EQ(display->render(host.handle(), width, maxHeight), nullptr) << width << " x " << maxHeight;
        surface = display->render(host.handle(), 1, 1);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->width, 1);
        EXPECT_EQ(surface->height, 1);
    }
}

// The curve the display draws is the equalizer's own response: a steady tone through the plug-in
// comes out at the level the curve gives for its frequency, for shelves and peaks cut and lifted.
TEST(BandstackLv2, ResponseCurveIsTheEqualizersResponse)
{
    const std::vector<std::map<std::string, float>> settings = {
        {{"mid_cut", 1000.0f}, {"mid_bw", 0.2f}, {"mid_gain", 9.0f}},
        {{"low_cut", 200.0f}, {"low_slope", 0.8f}, {"low_gain", -12.0f}, {"hi_cut", 5000.0f}, {"hi_gain", 6.0f}},
        {{"midlo_cut", 300.0f},
         {"midlo_gain", -18.0f},
         {"midhi_cut", 3000.0f},
         {"midhi_bw", 0.05f},
         {"midhi_gain", 15.0f}},
    };
    // Frequencies with a whole number of periods in the measured half second.
    for (const auto& setting : settings) {
        for (double hz : {100.0, 300.0, 1000.0, 3000.0, 8000.0}) {
            LilvHost host(optionsFor(monoUri));
            for (const auto& [symbol, value] : setting)
                host.setControl(symbol, value);
            std::array<float, 15> pins;
            for (int32_t pin = 1; pin <= 15; ++pin)
                pins[static_cast<size_t>(pin - 1)] =
                    bandstack::controlToPin(pin, host.control(controlSymbols[pin - 1]));
            host.activate();
            const uint32_t     blocks = static_cast<uint32_t>(rate) / block;
            std::vector<float> input(blocks * block);
            for (size_t n = 0; n < input.size(); ++n)
                input[n] = static_cast<float>(0.1 * std::sin(2.0 * M_PI * hz * static_cast<double>(n) / rate));
            play(host, input, 0, blocks);
            double in = 0.0, out = 0.0;
            for (size_t n = input.size() - static_cast<size_t>(rate / 2); n < input.size(); ++n) {
                in += double(input[n]) * input[n];
                out += double(host.left()[n]) * host.left()[n];
            }
            const double measured = 10.0 * std::log10(out / in);
            EXPECT_NEAR(measured, lv2::ResponseCurve(pins, static_cast<float>(rate)).decibelsAt(hz), 0.02)
                << hz << " Hz, setting " << setting.begin()->first;
        }
    }
}

}  // namespace
