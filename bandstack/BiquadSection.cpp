#include "bandstack/BiquadSection.h"

#include "bandstack/RoundedMath.h"

namespace bandstack {
namespace {

constexpr float twoPi = 6.2831855f;       // 0x40C90FDB
constexpr float quarterLn2 = 0.1732868f;  // 0x3E317218: a bandwidth here is half as many octaves
constexpr float shapeLowest = 0.0001f;
constexpr float shapeHighest = 1.0f;
// Far below the rate cos w0 and, in the peak, 1 ± alpha/A come so close to 1 that the float
// coefficients can put the poles on or outside the unit circle: the shelves in spots up to 1.4e-4
// of the rate (a radius of 1.0002 at 26 Hz and 192 kHz overflows within seconds), the peak at its
// narrowest up to 2.7e-4 (a radius of exactly 1). A design whose coefficients are not stable is
// therefore made again a twelfth of an octave higher, until they are; every stable design stays
// as it is.
constexpr double frequencyStep = 1.0594630943592953;  // 2^(1/12)

// A state beyond this is runaway, not signal: the full +24 dB of all five bands at one frequency
// takes an input within the pins' range (±2) to about 2e6, thousands of times below it.
constexpr float runawayState = 1e10f;

// What all three designs compute first from their arguments.
struct Preamble {
    float w0, cs, sn, A, shape;
};

// The frequency limited to [1, 0.49 × rate]; not a number takes the lower limit.
float limitedFrequency(float frequency, float sampleRate)
{
    if (!(frequency >= 1.0f))
        return 1.0f;
    const float h = float(double(sampleRate) * highestFrequencyRatio);
    return frequency > h ? h : frequency;
}

Preamble preamble(float f, float gainDb, float shape, float sampleRate)
{
    Preamble p;
    p.w0 = float(double(f) * twoPi / sampleRate);
    p.cs = roundedCos(p.w0);
    p.sn = roundedSin(p.w0);
    p.A = roundedPow(10.0f, float(double(gainDb) / 40.0));
    p.shape = shape;
    if (!(p.shape >= shapeLowest))
        p.shape = shapeLowest;
    else if (p.shape > shapeHighest)
        p.shape = shapeHighest;
    return p;
}

// The terms both shelves share; beta is the cookbook's 2·sqrt(A)·alpha for slope S.
struct ShelfTerms {
    float am1, beta, ap1, t1, t2;
};

ShelfTerms shelfTerms(const Preamble& p)
{
    const float A = p.A, S = p.shape;
    ShelfTerms  t;
    t.am1 = float(double(A) - 1.0);
    const float d = float((double(A) * A + 1.0) / S - double(t.am1) * t.am1);
    const float q = roundedSqrt(d);
    t.beta = float(double(q) * p.sn);
    t.ap1 = float(double(A) + 1.0);
    t.t1 = float(double(t.ap1) * p.cs);
    t.t2 = float(double(t.am1) * p.cs);
    return t;
}

}  // namespace

void clearState(BiquadSection& section)
{
    section.x1 = 0.0f;
    section.x2 = 0.0f;
    section.y1 = 0.0f;
    section.y2 = 0.0f;
}

void setPassThrough(BiquadSection& section)
{
    section.a0 = 1.0f;
    section.a1 = 0.0f;
    section.a2 = 0.0f;
    section.b0 = 1.0f;
    section.b1 = 0.0f;
    section.b2 = 0.0f;
    normalize(section);
}

bool hasRunAway(const BiquadSection& section)
{
    const auto within = [](float v) { return v >= -runawayState && v <= runawayState; };
    return !(within(section.x1) && within(section.x2) && within(section.y1) && within(section.y2));
}

void normalize(BiquadSection& section)
{
    section.nb0 = float(double(section.b0) / section.a0);
    section.nb1 = float(double(section.b1) / section.a0);
    section.nb2 = float(double(section.b2) / section.a0);
    section.na1 = float(double(section.a1) / section.a0);
    section.na2 = float(double(section.a2) / section.a0);
}

namespace {

void lowShelfAt(BiquadSection& section, const Preamble& p)
{
    const ShelfTerms t = shelfTerms(p);
    const float      A = p.A;
    const float      u = float(double(t.ap1) - t.t2);  // (A+1) − (A−1)·cos w0
    const float      v = float(double(t.t2) + t.ap1);  // (A+1) + (A−1)·cos w0
    section.b0 = float((double(u) + t.beta) * A);
    section.b1 = float((double(t.am1) - t.t1) * A * 2.0);
    section.b2 = float((double(u) - t.beta) * A);
    section.a0 = float(double(v) + t.beta);
    section.a1 = float((double(t.t1) + t.am1) * -2.0);
    section.a2 = float(double(v) - t.beta);
    normalize(section);
}

void highShelfAt(BiquadSection& section, const Preamble& p)
{
    const ShelfTerms t = shelfTerms(p);
    const float      A = p.A;
    const float      u = float(double(t.t2) + t.ap1);  // (A+1) + (A−1)·cos w0
    const float      v = float(double(t.ap1) - t.t2);  // (A+1) − (A−1)·cos w0
    section.b0 = float((double(u) + t.beta) * A);
    section.b1 = float((double(t.t1) + t.am1) * A * -2.0);
    section.b2 = float((double(u) - t.beta) * A);
    section.a0 = float(double(v) + t.beta);
    section.a1 = float((double(t.am1) - t.t1) * 2.0);
    section.a2 = float(double(v) - t.beta);
    normalize(section);
}

void peakAt(BiquadSection& section, const Preamble& p)
{
    const float A = p.A, BW = p.shape;
    const float x = float(double(BW) * p.w0 * quarterLn2 / p.sn);
    const float alpha = float(double(roundedSinh(x)) * p.sn);
    const float aA = float(double(alpha) * A);
    const float aDA = float(double(alpha) / A);
    const float m = float(double(p.cs) * -2.0);
    section.b0 = float(double(aA) + 1.0);
    section.b1 = m;
    section.b2 = float(1.0 - aA);
    section.a0 = float(double(aDA) + 1.0);
    section.a1 = m;
    section.a2 = float(1.0 - aDA);
    normalize(section);
}

// Both poles strictly inside the unit circle (z² + na1·z + na2), each bound exact in double.
bool isStable(const BiquadSection& section)
{
    const double a1 = section.na1, a2 = section.na2;
    return a2 < 1.0 && a1 < 1.0 + a2 && -a1 < 1.0 + a2;
}

// Designs at the limited frequency and, while the coefficients are not stable, a step higher; at
// 0.49 of the rate every design is stable.
void designStable(BiquadSection& section, float frequency, float gainDb, float shape, float sampleRate,
                  void (*designAt)(BiquadSection&, const Preamble&))
{
    float f = limitedFrequency(frequency, sampleRate);
    designAt(section, preamble(f, gainDb, shape, sampleRate));
    const float h = float(double(sampleRate) * highestFrequencyRatio);
    while (!isStable(section) && f < h) {
        f = float(double(f) * frequencyStep);
        if (f > h)
            f = h;
        designAt(section, preamble(f, gainDb, shape, sampleRate));
    }
}

}  // namespace

void designLowShelf(BiquadSection& section, float frequency, float gainDb, float slope, float sampleRate)
{
    designStable(section, frequency, gainDb, slope, sampleRate, lowShelfAt);
}

void designHighShelf(BiquadSection& section, float frequency, float gainDb, float slope, float sampleRate)
{
    designStable(section, frequency, gainDb, slope, sampleRate, highShelfAt);
}

void designPeak(BiquadSection& section, float frequency, float gainDb, float bandwidth, float sampleRate)
{
    designStable(section, frequency, gainDb, bandwidth, sampleRate, peakAt);
}

}  // namespace bandstack
