// One band against a peer implementation of the same cookbook filters: sox's bass, treble and
// equalizer effects, run on the same tones. sox counts a peak's bandwidth in the cookbook's
// octaves; a bandwidth given to the peaking design here acts as half as many of those.
#include "Cookbook.h"
#include "bandstack/BiquadSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bandstack::BiquadSection;
using cookbook::Kind;

// One band setting that is given both to sox and to the design functions here; shape changes its
// meaning with kind.
struct PeerCase {
    Kind  kind;
    float frequency, gainDb, shape, rate;  // shape: slope, or this system's bandwidth
};

// Consecutive one-second tones; each is measured over its second half, after the filter settled.
constexpr double toneSeconds = 1.0;
const double     toneFrequencies[] = {40, 150, 600, 1000, 2500, 6000, 15000};

// Leaves out tones close to or above half the rate: at 8000 Hz the bound is 3600, so 6000 and
// 15000 drop out, while at 44100 Hz all seven stay.
std::vector<double> tonesFor(float rate)
{
    std::vector<double> tones;
    for (double f : toneFrequencies)
        if (f < 0.45 * rate)
            tones.push_back(f);
    return tones;
}

// Each tone starts at phase zero and takes the same number of samples, so toneLevelsDb can find
// tone t at t * length. The amplitude of 0.05 leaves headroom: a boost of 12 dB brings it to about
// 0.2, well under full scale.
std::vector<float> toneSignal(const std::vector<double>& tones, float rate)
{
    const size_t       length = size_t(toneSeconds * rate);
    std::vector<float> signal;
    for (double f : tones)
        for (size_t n = 0; n < length; ++n)
            signal.push_back(float(0.05 * std::sin(2.0 * cookbook::pi * f * double(n) / rate)));
    return signal;
}

// The level of each tone at the output relative to the input, in dB.
std::vector<double> toneLevelsDb(const std::vector<float>& output, const std::vector<double>& tones, float rate)
{
    // Has to be computed just as in toneSignal, or the windows drift off their tones.
    const size_t        length = size_t(toneSeconds * rate);
    std::vector<double> levels;
    for (size_t t = 0; t < tones.size(); ++t) {
        const double w = 2.0 * cookbook::pi * tones[t] / rate;
        double       s = 0, c = 0;
        // At 44100 Hz this is samples 22050 to 44099 of each tone. Half a second holds whole
        // cycles of every listed frequency, 20 at 40 Hz, so no cut-off cycle disturbs the sums.
        const size_t first = t * length + length / 2, last = (t + 1) * length;
        for (size_t i = first; i < last; ++i) {
            const double n = double(i - t * length);
            s += output[i] * std::sin(w * n);
            c += output[i] * std::cos(w * n);
        }
        // A sine of amplitude A over N samples sums to A * N / 2 against its own frequency; hypot
        // joins the sine and cosine parts, so the filter's phase shift does not matter.
        const double amplitude = 2.0 * std::hypot(s, c) / double(last - first);
        // 0.05 is the amplitude toneSignal writes, so the two must change together; a measured 0.1
        // reads as about 6 dB.
        levels.push_back(20.0 * std::log10(amplitude / 0.05));
    }
    return levels;
}

std::string soxEffect(const PeerCase& c)
{
    std::ostringstream e;
    switch (c.kind) {
    case Kind::lowShelf:
        e << "bass " << c.gainDb << ' ' << c.frequency << ' ' << c.shape << 's';
        break;
    case Kind::highShelf:
        e << "treble " << c.gainDb << ' ' << c.frequency << ' ' << c.shape << 's';
        break;
    case Kind::peak:
        // The equalizer effect takes its gain last, unlike the shelves. Halving turns the
        // bandwidth here into sox's octaves: 1000 Hz, 12 dB and bandwidth 1 become "equalizer 1000
        // 0.5o 12".
        e << "equalizer " << c.frequency << ' ' << c.shape / 2 << "o " << c.gainDb;
        break;
    }
    return e.str();
}

bool runSox(const std::vector<float>& input, std::vector<float>& output, float rate, const std::string& effect)
{
    // Names of this run's own, so that test runs side by side never read each other's files.
    const std::string stem = testing::TempDir() + "/equalizer-peer-" + std::to_string(std::random_device{}());
    const std::string in = stem + "-in.f32", out = stem + "-out.f32";
    // The stream is a temporary that closes at the end of the statement, so the samples are on
    // file before sox opens it.
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size() * sizeof(float)));
    std::ostringstream command;
    // Raw f32 has no header, so rate and channel count must be on the command line; -D turns off
    // dither, which would add noise to the comparison. Default stream precision prints 192000 in
    // full, but a rate of seven digits would come out rounded or in exponent form.
    command << "sox -V1 -D -t f32 -r " << rate << " -c 1 '" << in << "' -t f32 '" << out << "' " << effect;
    if (std::system(command.str().c_str()) != 0)
        return false;
    std::ifstream file(out, std::ios::binary);
    output.assign(input.size(), 0.0f);
    file.read(reinterpret_cast<char*>(output.data()), std::streamsize(output.size() * sizeof(float)));
    std::remove(in.c_str());
    std::remove(out.c_str());
    // An output shorter than the input counts as failure, so the zeros filled in above are never
    // measured as sound.
    return file.gcount() == std::streamsize(output.size() * sizeof(float));
}

class PeerComparison : public testing::TestWithParam<PeerCase> {};

TEST_P(PeerComparison, OneBandAndSoxAgreeWithinATenthOfADb)
{
#if defined(_WIN32)
    GTEST_SKIP() << "sox runs on the build machine only";
#endif
    if (std::system("sox --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed";
    const PeerCase&           c = GetParam();
    const std::vector<double> tones = tonesFor(c.rate);
    const std::vector<float>  input = toneSignal(tones, c.rate);

    std::vector<float> peer;
    ASSERT_TRUE(runSox(input, peer, c.rate, soxEffect(c))) << soxEffect(c);

    // The band is designed, its state cleared, and then it runs through all tones without a break,
    // as sox does; the change from tone to tone dies away in the half that is not measured.
    BiquadSection s{};
    switch (c.kind) {
    case Kind::lowShelf:
        bandstack::designLowShelf(s, c.frequency, c.gainDb, c.shape, c.rate);
        break;
    case Kind::peak:
        bandstack::designPeak(s, c.frequency, c.gainDb, c.shape, c.rate);
        break;
    case Kind::highShelf:
        bandstack::designHighShelf(s, c.frequency, c.gainDb, c.shape, c.rate);
        break;
    }
    bandstack::clearState(s);
    std::vector<float> ours(input.size());
    for (size_t n = 0; n < input.size(); ++n)
        ours[n] = bandstack::tick(s, input[n]);

    // Both outputs go through the same measurement, so whatever error it has largely cancels in
    // the difference.
    const std::vector<double> peerDb = toneLevelsDb(peer, tones, c.rate), oursDb = toneLevelsDb(ours, tones, c.rate);
    for (size_t t = 0; t < tones.size(); ++t)
        EXPECT_NEAR(oursDb[t], peerDb[t], 0.1) << soxEffect(c) << " at " << tones[t] << " Hz";
}

INSTANTIATE_TEST_SUITE_P(
    Sox, PeerComparison,
    testing::Values(PeerCase{Kind::lowShelf, 1000, 12, 0.5f, 44100}, PeerCase{Kind::lowShelf, 200, -9, 1.0f, 48000},
                    PeerCase{Kind::lowShelf, 300, 6, 0.3f, 8000}, PeerCase{Kind::highShelf, 1000, 12, 0.5f, 44100},
                    PeerCase{Kind::highShelf, 4000, -12, 0.8f, 96000}, PeerCase{Kind::peak, 1000, 12, 1.0f, 44100},
                    PeerCase{Kind::peak, 250, -18, 0.25f, 96000}, PeerCase{Kind::peak, 6000, 9, 0.6f, 192000},
                    PeerCase{Kind::peak, 1000, -6, 0.4f, 8000}));

}  // namespace
