// `modhost response` of the equalizer against the designs' formulas, evaluated independently.
#include "../equalizer/Cookbook.h"

#include "modhost/cli/App.h"
#include "modhost/cli/ResponseCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace modhost {
namespace {

// The equalizer's pin laws in volts: 1 V per octave with 5 V at 440 Hz, 1 V per dB, 10 V for a
// shape of 1, bandwidths four times the shape.
struct Band {
    cookbook::Kind kind;
    const char*    cut;
    const char*    shape;
    const char*    gain;
    double         cutVolts, shapeVolts;  // the pins' defaults
};

const Band bands[] = {
    {cookbook::Kind::lowShelf, "Low Cut", "Low Slope", "Low Gain", 4, 3},
    {cookbook::Kind::peak, "Mid-Lo Cut", "Mid-Lo BW", "Mid-Lo Gain", 4, 3},
    {cookbook::Kind::peak, "Mid Cut", "Mid BW", "Mid Gain", 4, 3},
    {cookbook::Kind::peak, "Mid-Hi Cut", "Mid-Hi BW", "Mid-Hi Gain", 4, 3},
    {cookbook::Kind::highShelf, "Hi Cut", "Hi Slope", "Hi Gain", 4, 3},
};

double analyticDb(const std::map<std::string, double>& volts, double f, double rate)
{
    const auto pin = [&](const char* name, double fallback) {
        const auto found = volts.find(name);
        return found == volts.end() ? fallback : found->second;
    };
    double db = 0.0;
    for (const Band& band : bands) {
        const double gain = std::clamp(pin(band.gain, 0.0), -24.0, 24.0);
        if (gain == 0.0)
            continue;  // a band at 0 dB passes everything
        const double frequency = std::clamp(440.0 * std::pow(2.0, pin(band.cut, band.cutVolts) - 5.0), 20.0, rate);
        double shape = std::clamp(pin(band.shape, band.shapeVolts) / 10.0, 0.0001, 0.999);
        if (band.kind == cookbook::Kind::peak)
            shape *= 4.0;
        db += cookbook::magnitudeDb(cookbook::design(band.kind, frequency, gain, shape, rate), f, rate);
    }
    return db;
}

TEST(Response, EqualizerSettingsMatchTheDesignsWithinATenthOfADecibel)
{
    const struct {
        std::vector<std::string> settings;
        double                   rate;
    } cases[] = {
        {{"Mid Cut=6", "Mid BW=2", "Mid Gain=12"}, 44100},
        {{"Low Gain=-6", "Mid Cut=6", "Mid BW=1.5", "Mid Gain=9", "Hi Cut=8", "Hi Gain=-6"}, 44100},
        {{"Low Cut=2", "Low Slope=9", "Low Gain=18", "Mid-Hi Cut=9", "Mid-Hi BW=0.5", "Mid-Hi Gain=-20"}, 48000},
        {{"Mid-Lo Cut=3", "Mid-Lo Gain=-24", "Hi Cut=10", "Hi Slope=5", "Hi Gain=24"}, 96000},
    };
    const std::string csv = std::string(TEST_OUTPUT_DIR) + "/response.csv";
    for (const auto& c : cases) {
        std::string label;
        std::map<std::string, double> volts;
        for (const std::string& s : c.settings) {
            label += s + " ";
            volts[s.substr(0, s.find('='))] = std::stod(s.substr(s.find('=') + 1));
        }
        SCOPED_TRACE(label);
        ASSERT_EQ(runResponse("bandstack", c.settings, csv, c.rate, MODULE_DIR), exitOk);

        std::ifstream in(csv);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "frequency_hz,magnitude_db");
        int points = 0;
        double worst = 0.0, worstAt = 0.0;
        while (std::getline(in, line)) {
            double f, db;
            ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf", &f, &db), 2) << line;
            const double error = std::fabs(db - analyticDb(volts, f, c.rate));
            if (error > worst) {
                worst = error;
                worstAt = f;
            }
            ++points;
        }
        EXPECT_GT(points, 100);
        EXPECT_LT(worst, 0.1) << "at " << worstAt << " Hz";
    }
}

TEST(Response, TheSvgHasLabelledAxesAndOneCurve)
{
    const std::string svg = std::string(TEST_OUTPUT_DIR) + "/response.svg";
    ASSERT_EQ(runResponse("bandstack", {"Mid Gain=6"}, svg, 44100, MODULE_DIR), exitOk);
    std::stringstream text;
    text << std::ifstream(svg).rdbuf();
    const std::string s = text.str();
    EXPECT_EQ(s.rfind("<svg", 0), 0u);
    EXPECT_NE(s.find(">Frequency (Hz)</text>"), std::string::npos);
    EXPECT_NE(s.find(">Magnitude (dB)</text>"), std::string::npos);
    EXPECT_NE(s.find(">1k</text>"), std::string::npos);
    EXPECT_NE(s.find(">20</text>"), std::string::npos);
    EXPECT_NE(s.find("<polyline"), std::string::npos);
    EXPECT_NE(s.find("</svg>"), std::string::npos);
}

TEST(Response, BadSettingsAreRefused)
{
    EXPECT_EQ(runResponse("bandstack", {"Mid Gian=6"}, "", 44100, MODULE_DIR), exitBadInput);
    EXPECT_EQ(runResponse("bandstack", {"Mid Gain"}, "", 44100, MODULE_DIR), exitBadInput);
    EXPECT_EQ(runResponse("bandstack", {}, "x.png", 44100, MODULE_DIR), exitBadInput);
    EXPECT_EQ(runResponse("bandstack", {}, "", 100, MODULE_DIR), exitBadInput);
}

}  // namespace
}  // namespace modhost
