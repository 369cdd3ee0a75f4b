#include "bandstack/BiquadSection.h"

#include "bandstack/RoundedMath.h"

namespace bandstack {
namespace {

constexpr float twoPi = 6.2831855f;          // 0x40C90FDB
constexpr float quarterLn2 = 0.1732868f;     // 0x3E317218: a bandwidth here is half as many octaves
constexpr float shapeLowest = 0.0001f;
constexpr float shapeHighest = 1.0f;
// The highest frequency a design takes, as a fraction of the rate. At half the rate itself w0
// rounds to just above pi: the shelves' poles then lie outside the unit circle and the peak's
// hyperbolic sine overflows to non-numbers; in the last few hertz below it the rounded
// coefficients still put the shelves' poles on or outside the circle, and a section once
// overflowed keeps its non-numbers. Up to 0.49 of the rate every design here is stable, so the
// frequency is held there; nothing below changes.
constexpr double highestFrequencyRatio = 0.49;

// What all three designs compute first from their arguments.
struct Preamble {
    float w0, cs, sn, A, shape;
};

Preamble preamble(float frequency, float gainDb, float shape, float sampleRate)
{
    float f = frequency;
    if (!(f >= 1.0f)) {
        f = 1.0f;
    } else {
        const float h = float(double(sampleRate) * highestFrequencyRatio);
        if (f > h)
            f = h;
    }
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
    ShelfTerms t;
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

void normalize(BiquadSection& s)
{
    s.nb0 = float(double(s.b0) / s.a0);
    s.nb1 = float(double(s.b1) / s.a0);
    s.nb2 = float(double(s.b2) / s.a0);
    s.na1 = float(double(s.a1) / s.a0);
    s.na2 = float(double(s.a2) / s.a0);
}

void designLowShelf(BiquadSection& s, float frequency, float gainDb, float slope, float sampleRate)
{
    const Preamble p = preamble(frequency, gainDb, slope, sampleRate);
    const ShelfTerms t = shelfTerms(p);
    const float A = p.A;
    const float u = float(double(t.ap1) - t.t2);  // (A+1) − (A−1)·cos w0
    const float v = float(double(t.t2) + t.ap1);  // (A+1) + (A−1)·cos w0
    s.b0 = float((double(u) + t.beta) * A);
    s.b1 = float((double(t.am1) - t.t1) * A * 2.0);
    s.b2 = float((double(u) - t.beta) * A);
    s.a0 = float(double(v) + t.beta);
    s.a1 = float((double(t.t1) + t.am1) * -2.0);
    s.a2 = float(double(v) - t.beta);
    normalize(s);
}

void designHighShelf(BiquadSection& s, float frequency, float gainDb, float slope, float sampleRate)
{
    const Preamble p = preamble(frequency, gainDb, slope, sampleRate);
    const ShelfTerms t = shelfTerms(p);
    const float A = p.A;
    const float u = float(double(t.t2) + t.ap1);  // (A+1) + (A−1)·cos w0
    const float v = float(double(t.ap1) - t.t2);  // (A+1) − (A−1)·cos w0
    s.b0 = float((double(u) + t.beta) * A);
    s.b1 = float((double(t.t1) + t.am1) * A * -2.0);
    s.b2 = float((double(u) - t.beta) * A);
    s.a0 = float(double(v) + t.beta);
    s.a1 = float((double(t.am1) - t.t1) * 2.0);
    s.a2 = float(double(v) - t.beta);
    normalize(s);
}

void designPeak(BiquadSection& s, float frequency, float gainDb, float bandwidth, float sampleRate)
{
    const Preamble p = preamble(frequency, gainDb, bandwidth, sampleRate);
    const float A = p.A, BW = p.shape;
    const float x = float(double(BW) * p.w0 * quarterLn2 / p.sn);
    const float alpha = float(double(roundedSinh(x)) * p.sn);
    const float aA = float(double(alpha) * A);
    const float aDA = float(double(alpha) / A);
    const float m = float(double(p.cs) * -2.0);
    s.b0 = float(double(aA) + 1.0);
    s.b1 = m;
    s.b2 = float(1.0 - aA);
    s.a0 = float(double(aDA) + 1.0);
    s.a1 = m;
    s.a2 = float(1.0 - aDA);
    normalize(s);
}

}  // namespace bandstack
