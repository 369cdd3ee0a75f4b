// guide_tables TOPIC: the equalizer guide's tables of example values, as Markdown, computed with the
// equalizer's own pin mappings and designs. The "measured" columns come from the magnitude response
// of the designed section, so they show what a listener gets, limits included.
//
// TOPIC is one of: frequency, gain, bandwidth, slope.
#include "bandstack/BiquadSection.h"
#include "bandstack/ParameterMapping.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

using bandstack::BiquadSection;

constexpr float rate441 = 44100.0f;
constexpr float rate48 = 48000.0f;

// The pins carry 1.0 for 10 V.
float pin(double volts)
{
    // 5 V gives 0.5. The division is done in double and rounded once to float.
    return float(volts / 10.0);
}

// Evaluates the section's transfer function on the unit circle at the angle 2π·hz/rate. It uses
// the normalized coefficients, which is why the denominator starts with a plain 1.0. A magnitude
// of 2 gives about 6.02 dB.
double responseDb(const BiquadSection& s, double hz, double rate)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h =
        (double(s.nb0) + double(s.nb1) * z1 + double(s.nb2) * z2) / (1.0 + double(s.na1) * z1 + double(s.na2) * z2);
    return 20.0 * std::log10(std::abs(h));
}

// The frequency of a peak's maximum, by golden-section search in log frequency.
double peakFrequency(const BiquadSection& s, double rate)
{
    // The search runs from 10 Hz to half the rate and expects a single maximum between them, so it
    // suits a boost and not a cut.
    double       lo = std::log(10.0), hi = std::log(rate / 2.0);
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    // Each round keeps about 0.618 of the interval, the part on the side of the higher response.
    // After 200 rounds it has long shrunk to the resolution of a double, so the midpoint is as
    // good as either end.
    for (int i = 0; i < 200; ++i) {
        const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
        if (responseDb(s, std::exp(a), rate) > responseDb(s, std::exp(b), rate))
            hi = b;
        else
            lo = a;
    }
    return std::exp((lo + hi) / 2.0);
}

// Where the response crosses `levelDb` between two frequencies, or 0 when it does not.
double crossing(const BiquadSection& s, double rate, double levelDb, double below, double above)
{
    // Both ends on the same side of the level count as no crossing. Callers therefore choose the
    // two ends so that the curve passes the level once between them.
    if ((responseDb(s, below, rate) < levelDb) == (responseDb(s, above, rate) < levelDb))
        return 0.0;
    const bool rising = responseDb(s, above, rate) > responseDb(s, below, rate);
    for (int i = 0; i < 200; ++i) {
        // The geometric mean halves the interval in octaves: between 10 Hz and 1000 Hz it tries
        // 100 Hz first. Both ends must be above 0 for this.
        const double mid = std::sqrt(below * above);
        // Tells whether the midpoint lies on the same side of the level as the lower end. On a
        // rising curve that means under the level, on a falling one at or above it; the lower end
        // then moves up.
        if ((responseDb(s, mid, rate) < levelDb) == rising)
            below = mid;
        else
            above = mid;
    }
    return std::sqrt(below * above);
}

// Runs the design at once on a section with zeroed state, so a callback may capture the caller's
// locals by reference.
BiquadSection designed(const std::function<void(BiquadSection&)>& design)
{
    BiquadSection s{};
    bandstack::clearState(s);
    design(s);
    return s;
}

void frequencyTable()
{
    std::printf("| Cut | Mapped to | Peak centre at 44.1 kHz | Peak centre at 48 kHz |\n");
    std::printf("|---:|---:|---:|---:|\n");
    for (double volts : {-5.0, 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 10.5, 11.0, 12.0}) {
        const float mapped = bandstack::pinToFrequency(pin(volts), rate441);
        const auto  centre = [&](float rate) {
            // The voltage is mapped again for each rate, because the mapping takes the rate; the
            // "Mapped to" column shows the result for 44.1 kHz.
            const float hz = bandstack::pinToFrequency(pin(volts), rate);
            // A boost of 12 dB gives peakFrequency a maximum to find.
            return peakFrequency(designed([&](BiquadSection& s) { bandstack::designPeak(s, hz, 12.0f, 1.0f, rate); }),
                                  rate);
        };
        std::printf("| %g V | %.0f Hz | %.0f Hz | %.0f Hz |\n", volts, mapped, centre(rate441), centre(rate48));
    }
}

void gainTable()
{
    std::printf("| Gain | Mapped to | Measured at the centre of a peak |\n");
    std::printf("|---:|---:|---:|\n");
    for (double volts : {-30.0, -24.0, -12.0, -6.0, -3.0, -1.0, 0.0, 1.0, 3.0, 6.0, 12.0, 24.0, 30.0}) {
        const float         db = bandstack::pinToGain(pin(volts));
        const BiquadSection s =
            designed([&](BiquadSection& section) { bandstack::designPeak(section, 1000.0f, db, 1.0f, rate441); });
        // The peak is centred on 1000 Hz, so the response there is the gain the design really
        // reaches.
        std::printf("| %g V | %+.2f dB | %+.2f dB |\n", volts, db, responseDb(s, 1000.0, rate441));
    }
}

void bandwidthTable()
{
    std::printf("| BW | Mapped to | Width of a 12 dB peak at half its height |\n");
    std::printf("|---:|---:|---:|\n");
    for (double volts : {0.0, 0.25, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 5.0, 10.0}) {
        const float         bandwidth = bandstack::pinToBandwidth(pin(volts));
        const BiquadSection s = designed(
            [&](BiquadSection& section) { bandstack::designPeak(section, 1000.0f, 12.0f, bandwidth, rate441); });
        // Half the height of a 12 dB peak is 6 dB. The peak's centre is one end of both searches,
        // so each flank has a single crossing. Crossings at 707 Hz and 1414 Hz would give a width
        // of 1 octave.
        const double lower = crossing(s, rate441, 6.0, 10.0, 1000.0);
        const double upper = crossing(s, rate441, 6.0, 1000.0, rate441 / 2.0);
        std::printf("| %g V | %.4f | %.4f octaves (%.0f Hz to %.0f Hz) |\n", volts, bandwidth, std::log2(upper / lower),
                    lower, upper);
    }
}

void slopeTable()
{
    std::printf("| Slope | Mapped to | Low shelf +12 dB at 1 kHz: 9 dB at | 3 dB at | Span |\n");
    std::printf("|---:|---:|---:|---:|---:|\n");
    for (double volts : {0.0, 0.5, 1.0, 2.0, 3.0, 5.0, 8.0, 10.0}) {
        const float         slope = bandstack::pinToSlope(pin(volts));
        const BiquadSection s = designed(
            [&](BiquadSection& section) { bandstack::designLowShelf(section, 1000.0f, 12.0f, slope, rate441); });
        // A low shelf falls with frequency and has half its gain at 1 kHz, so 9 dB lies below that
        // corner and 3 dB above it. The search starts as low as 0.01 Hz because a gentle slope
        // spreads far down.
        const double nine = crossing(s, rate441, 9.0, 0.01, 1000.0);
        const double three = crossing(s, rate441, 3.0, 1000.0, rate441 / 2.0);
        // crossing answers 0 when the level is not reached, and the ratio of the two frequencies
        // means something only when both were found. With 500 Hz and 2000 Hz the span is 2
        // octaves.
        if (nine > 0.0 && three > 0.0)
            std::printf("| %g V | %.4f | %.0f Hz | %.0f Hz | %.2f octaves |\n", volts, slope, nine, three,
                        std::log2(three / nine));
        else
            std::printf("| %g V | %.4f | not reached | not reached | wider than the audio range |\n", volts, slope);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const struct {
        const char* topic;
        void (*print)();
    } topics[] = {
        {"frequency", frequencyTable}, {"gain", gainTable}, {"bandwidth", bandwidthTable}, {"slope", slopeTable}};
    // A wrong number of arguments and an unknown topic both end at the usage message. That goes to
    // stderr, so redirected output holds nothing but a table.
    if (argc == 2)
        for (const auto& t : topics)
            if (std::strcmp(argv[1], t.topic) == 0) {
                t.print();
                return 0;
            }
    std::fprintf(stderr, "usage: guide_tables frequency|gain|bandwidth|slope\n");
    return 2;
}
