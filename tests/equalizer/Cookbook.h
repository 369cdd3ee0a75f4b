// An independent double-precision statement of the three designs: the Audio EQ Cookbook formulas
// as published, with the equalizer's own changes (frequency limited to [1, 0.49 × rate], shape limited
// to [0.0001, 1], and a peaking bandwidth that counts half as many octaves), plus the tools to
// measure a section's response.
#pragma once

#include "bandstack/BiquadSection.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace cookbook {

constexpr double pi = 3.14159265358979323846;

// Normalised coefficients, a0 = 1, with the cookbook's signs.
struct Coefficients {
    double b0, b1, b2, a1, a2;
};

enum class Kind { lowShelf, peak, highShelf };

inline Coefficients design(Kind kind, double f, double gainDb, double shape, double rate)
{
    f = std::clamp(f, 1.0, double(float(rate * 0.49)));
    shape = std::clamp(shape, 0.0001, 1.0);
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * f / rate;
    const double c = std::cos(w0), s = std::sin(w0);
    double       b0, b1, b2, a0, a1, a2;
    if (kind == Kind::peak) {
        const double alpha = s * std::sinh(std::log(2.0) / 2.0 * (shape / 2.0) * w0 / s);
        b0 = 1 + alpha * A;
        b1 = -2 * c;
        b2 = 1 - alpha * A;
        a0 = 1 + alpha / A;
        a1 = -2 * c;
        a2 = 1 - alpha / A;
    } else {
        const double alpha = s / 2 * std::sqrt((A + 1 / A) * (1 / shape - 1) + 2);
        const double k = 2 * std::sqrt(A) * alpha;
        const double sign = kind == Kind::lowShelf ? 1.0 : -1.0;
        b0 = A * ((A + 1) - sign * (A - 1) * c + k);
        b1 = sign * 2 * A * ((A - 1) - sign * (A + 1) * c);
        b2 = A * ((A + 1) - sign * (A - 1) * c - k);
        a0 = (A + 1) + sign * (A - 1) * c + k;
        a1 = -sign * 2 * ((A - 1) + sign * (A + 1) * c);
        a2 = (A + 1) + sign * (A - 1) * c - k;
    }
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

inline double magnitudeDb(const Coefficients& c, double f, double rate)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * pi * f / rate);
    const std::complex<double> z2 = z1 * z1;
    return 20.0 * std::log10(std::abs((c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2)));
}

// A section's response from its float coefficients.
inline double magnitudeDb(const bandstack::BiquadSection& s, double f, double rate)
{
    return magnitudeDb(Coefficients{s.nb0, s.nb1, s.nb2, s.na1, s.na2}, f, rate);
}

// A section's gain measured by running a sine of `f` through it: the output's amplitude over whole
// periods after the section has settled, by correlation with the tone.
inline double measuredGainDb(bandstack::BiquadSection s, double f, double rate)
{
    bandstack::clearState(s);
    const double w = 2.0 * pi * f / rate;
    const int    settle = static_cast<int>(rate);  // a second: every design here settles well within it
    const int    periods = std::max(1, static_cast<int>(f / 10.0));
    const int    length = static_cast<int>(std::lround(periods * rate / f));
    const double amplitude = 0.25;
    double       sumSin = 0, sumCos = 0;
    for (int n = 0; n < settle + length; ++n) {
        const float y = bandstack::tick(s, static_cast<float>(amplitude * std::sin(w * n)));
        if (n >= settle) {
            sumSin += y * std::sin(w * n);
            sumCos += y * std::cos(w * n);
        }
    }
    const double norm = 2.0 / length;
    return 20.0 * std::log10(std::hypot(sumSin * norm, sumCos * norm) / amplitude);
}

// Logarithmically spaced frequencies from 20 Hz to 20 kHz, kept below 0.49 of the rate.
inline std::vector<double> audioBand(double rate, int points = 200)
{
    std::vector<double> f;
    for (int i = 0; i < points; ++i) {
        const double v = 20.0 * std::pow(1000.0, i / double(points - 1));
        if (v < 0.49 * rate)
            f.push_back(v);
    }
    return f;
}

}  // namespace cookbook
