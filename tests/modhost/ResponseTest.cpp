// `modhost response` of the equalizer against the designs' formulas, evaluated independently.
#include "../equalizer/Cookbook.h"

#include "bandstack/BiquadSection.h"
#include "bandstack/ParameterMapping.h"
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
    // The three names are the keys by which analyticDb looks up the volts, so they must be spelled
    // exactly as in the settings given to the command.
    const char*    cut;
    const char*    shape;
    const char*    gain;
    double         cutVolts, shapeVolts;  // the pins' defaults
};

// With the default 4 V at the cut pin a band sits at 440 * 2^(4 - 5) = 220 Hz, and 3 V at the
// shape pin is a slope of 0.3 for a shelf or a bandwidth of 1.2 for a peak.
const Band bands[] = {
    {cookbook::Kind::lowShelf, "Low Cut", "Low Slope", "Low Gain", 4, 3},
    {cookbook::Kind::peak, "Mid-Lo Cut", "Mid-Lo BW", "Mid-Lo Gain", 4, 3},
    {cookbook::Kind::peak, "Mid Cut", "Mid BW", "Mid Gain", 4, 3},
    {cookbook::Kind::peak, "Mid-Hi Cut", "Mid-Hi BW", "Mid-Hi Gain", 4, 3},
    {cookbook::Kind::highShelf, "Hi Cut", "Hi Slope", "Hi Gain", 4, 3},
};

// The expected level in dB at frequency f. The bands work one after another, so their magnitudes
// multiply and their decibels add up.
double analyticDb(const std::map<std::string, double>& volts, double f, double rate)
{
    // Pins that a case leaves out take their default. A name that matches no band is passed over
    // silently here.
    const auto pin = [&](const char* name, double fallback) {
        const auto found = volts.find(name);
        return found == volts.end() ? fallback : found->second;
    };
    double db = 0.0;
    for (const Band& band : bands) {
        const double gain = std::clamp(pin(band.gain, 0.0), -24.0, 24.0);
        if (gain == 0.0)
            continue;  // a band at 0 dB passes everything
        // For example, Mid Cut at 6 V gives 880 Hz and Low Cut at 2 V gives 55 Hz.
        const double frequency = std::clamp(440.0 * std::pow(2.0, pin(band.cut, band.cutVolts) - 5.0), 20.0, rate);
        // The limits apply to the shape before a peak's factor of four, so a bandwidth ends at
        // 3.996 and not at 0.999. Mid BW at 1.5 V becomes 0.15 and then 0.6.
        double       shape = std::clamp(pin(band.shape, band.shapeVolts) / 10.0, 0.0001, 0.999);
        if (band.kind == cookbook::Kind::peak)
            shape *= 4.0;
        db += cookbook::magnitudeDb(cookbook::design(band.kind, frequency, gain, shape, rate), f, rate);
    }
    return db;
}

// Has the command measure the module into a CSV file and compares each row with the formulas at
// that row's own frequency, so the test does not depend on which frequencies the command picks.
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
        std::string                   label;
        std::map<std::string, double> volts;
        for (const std::string& s : c.settings) {
            label += s + " ";
            // Splits at the equals sign: "Mid Cut=6" is stored as 6 under "Mid Cut", the same text
            // the command gets.
            volts[s.substr(0, s.find('='))] = std::stod(s.substr(s.find('=') + 1));
        }
        SCOPED_TRACE(label);
        // Each case writes the same file, so it has to be read before the next case runs. A failed
        // run ends the test here, before the file of an earlier case could be read as its result.
        ASSERT_EQ(runResponse("bandstack", c.settings, csv, c.rate, ModuleSearchPath({MODULE_DIR})), exitOk);

        std::ifstream in(csv);
        std::string   line;
        std::getline(in, line);
        EXPECT_EQ(line, "frequency_hz,magnitude_db");
        int    points = 0;
        double worst = 0.0, worstAt = 0.0;
        while (std::getline(in, line)) {
            double f, db;
            ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf", &f, &db), 2) << line;
            const double error = std::fabs(db - analyticDb(volts, f, c.rate));
            // Only the largest error and its frequency are kept, so a wrong curve gives one
            // failure that says where it is worst, not one for each row.
            if (error > worst) {
                worst = error;
                worstAt = f;
            }
            ++points;
        }
        // Without this a file holding only the heading would pass, because the largest error would
        // still be 0.
        EXPECT_GT(points, 100);
        EXPECT_LT(worst, 0.1) << "at " << worstAt << " Hz";
    }
}

// The magnitude of a section as the module designs it, float coefficients and all, in dB.
double sectionDb(const bandstack::BiquadSection& s, double f, double rate)
{
    // A delay of one sample at frequency f is a turn by -2 * pi * f / rate on the unit circle; its
    // square is a delay of two samples.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * cookbook::pi * f / rate);
    const std::complex<double> z2 = z1 * z1;
    // The coefficients are widened to double before the arithmetic, so the result carries the
    // rounding of the coefficients but no float rounding of its own. The leading 1.0 is the
    // feedback coefficient the others are scaled to.
    const std::complex<double> h =
        (double(s.nb0) + double(s.nb1) * z1 + double(s.nb2) * z2) / (1.0 + double(s.na1) * z1 + double(s.na2) * z2);
    return 20.0 * std::log10(std::abs(h));
}

// Drops the heading and passes over lines that are not two numbers. A file that cannot be opened
// gives an empty list.
std::vector<std::pair<double, double>> readCsv(const std::string& path)
{
    std::vector<std::pair<double, double>> rows;
    std::ifstream                          in(path);
    std::string                            line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        double f, db;
        if (std::sscanf(line.c_str(), "%lf,%lf", &f, &db) == 2)
            rows.emplace_back(f, db);
    }
    return rows;
}

TEST(Response, TheNarrowestNotchShowsItsTrueDepth)
{
    // Mid BW at 0.001 V is the narrowest peak the module makes: at -24 dB a notch at 220 Hz a few
    // hundredths of a hertz wide, whose tip the float coefficients move a little off 220 Hz, and
    // which rings for many seconds.
    const double                   rate = 44100;
    const std::vector<std::string> settings = {"Mid BW=0.001", "Mid Gain=-24"};
    const std::string              csv = std::string(TEST_OUTPUT_DIR) + "/notch.csv";
    ASSERT_EQ(runResponse("bandstack", settings, csv, rate, ModuleSearchPath({MODULE_DIR})), exitOk);

    bandstack::BiquadSection section{};
    // The mapping functions take a tenth of the pin's volts: 0.4 is the default 4 V of Mid Cut,
    // -2.4 the -24 V of the gain and 0.0001 the 0.001 V of the bandwidth.
    bandstack::designPeak(section, bandstack::pinToFrequency(0.4f, float(rate)), bandstack::pinToGain(-2.4f),
                          bandstack::pinToBandwidth(0.0001f), float(rate));
    // Searches for the tip in about 20000 steps of a hundred-thousandth of a hertz, far finer than
    // the notch is wide. Starting from 0 dB is enough because the section only cuts.
    double designed = 0.0;
    for (double f = 219.9; f < 220.1; f += 1e-5)
        designed = std::min(designed, sectionDb(section, f, rate));
    // Makes sure the search hit the tip. Otherwise a shallow value here could agree with a
    // measurement that missed the notch as well.
    ASSERT_LT(designed, -23.0);

    double measured = 0.0;
    for (const auto& [f, db] : readCsv(csv))
        measured = std::min(measured, db);
    // Compared with the depth of the section as designed and not with a plain -24, since the
    // rounded coefficients decide how deep the notch really is.
    EXPECT_NEAR(measured, designed, 0.1);

    // The picture reaches down to the tip, and marks the band.
    const std::string svg = std::string(TEST_OUTPUT_DIR) + "/notch.svg";
    // The same settings again; the ending of the file name chooses a picture instead of a table.
    ASSERT_EQ(runResponse("bandstack", settings, svg, rate, ModuleSearchPath({MODULE_DIR})), exitOk);
    std::stringstream text;
    text << std::ifstream(svg).rdbuf();
    EXPECT_NE(text.str().find(">-24</text>"), std::string::npos);
    EXPECT_NE(text.str().find(">Mid 220 Hz</text>"), std::string::npos);
}

TEST(Response, ALongTitleWrapsInsteadOfLeavingThePicture)
{
    // These twelve settings come to 136 characters even without separators, so they cannot fit on
    // one line of at most 101.
    const std::vector<std::string> settings = {"Low Gain=-6",   "Low Cut=3.25",   "Low Slope=5", "Mid-Lo Cut=4.5",
                                               "Mid-Lo Gain=3", "Mid Cut=6",      "Mid BW=1.5",  "Mid Gain=9",
                                               "Mid-Hi Cut=7",  "Mid-Hi Gain=-4", "Hi Cut=8.5",  "Hi Gain=-6"};
    const std::string              svg = std::string(TEST_OUTPUT_DIR) + "/long-title.svg";
    ASSERT_EQ(runResponse("bandstack", settings, svg, 44100, ModuleSearchPath({MODULE_DIR})), exitOk);
    std::ifstream in(svg);
    std::string   line;
    std::string   title;
    int           titleLines = 0;
    while (std::getline(in, line))
        if (line.find("font-size=\"15\"") != std::string::npos) {
            ++titleLines;
            // Takes what lies between the first ">" and the last "<" of the line, which is the
            // text between the opening and the closing tag.
            const std::string text = line.substr(line.find('>') + 1, line.rfind('<') - line.find('>') - 1);
            EXPECT_LE(text.size(), 101u) << text;
            // Setting names contain spaces, so a line may break inside one. Joining the lines with
            // a space makes "Low" and "Gain=-6" one setting again for the search below.
            title += text + " ";
        }
    EXPECT_GE(titleLines, 2);
    for (const std::string& s : settings)
        EXPECT_NE(title.find(s), std::string::npos) << s;
    EXPECT_NE(title.find("(44100 Hz)"), std::string::npos);
}

TEST(Response, TheSvgHasLabelledAxesAndOneCurve)
{
    const std::string svg = std::string(TEST_OUTPUT_DIR) + "/response.svg";
    ASSERT_EQ(runResponse("bandstack", {"Mid Gain=6"}, svg, 44100, ModuleSearchPath({MODULE_DIR})), exitOk);
    std::stringstream text;
    text << std::ifstream(svg).rdbuf();
    const std::string s = text.str();
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the file begins with the tag.
    EXPECT_EQ(s.rfind("<svg", 0), 0u);
    EXPECT_NE(s.find(">Frequency (Hz)</text>"), std::string::npos);
    EXPECT_NE(s.find(">Magnitude (dB)</text>"), std::string::npos);
    EXPECT_NE(s.find(">1k</text>"), std::string::npos);
    EXPECT_NE(s.find(">20</text>"), std::string::npos);
    EXPECT_NE(s.find("<polyline"), std::string::npos);
    EXPECT_NE(s.find("</svg>"), std::string::npos);
}

// Each call has one thing wrong: a misspelled pin, a setting without a value, a file ending that
// is neither table nor picture, and a sample rate of 100 Hz. The module itself is one the other
// tests load, so the status comes from the bad argument.
TEST(Response, BadSettingsAreRefused)
{
    EXPECT_EQ(runResponse("bandstack", {"Mid Gian=6"}, "", 44100, ModuleSearchPath({MODULE_DIR})), exitBadInput);
    EXPECT_EQ(runResponse("bandstack", {"Mid Gain"}, "", 44100, ModuleSearchPath({MODULE_DIR})), exitBadInput);
    EXPECT_EQ(runResponse("bandstack", {}, "x.png", 44100, ModuleSearchPath({MODULE_DIR})), exitBadInput);
    EXPECT_EQ(runResponse("bandstack", {}, "", 100, ModuleSearchPath({MODULE_DIR})), exitBadInput);
}

}  // namespace
}  // namespace modhost
