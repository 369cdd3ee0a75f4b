// The five bands every equalizer benchmark in C++ runs. bench/table.py writes sox's chain and the
// scale patches' pins from the same five (its BANDS), so that our figure and the peer's measure
// the same filter.
#pragma once

#include "bandstack/BiquadSection.h"
#include "bandstack/SectionChain.h"
#include "host/PinDescription.h"
#include "modhost/lib/Instance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace benchbands {

constexpr float sampleRate = 44100.0f;

struct BandSetting {
    float frequency, shape, gainDb;  // Hz; slope, or this system's bandwidth; dB
};
constexpr BandSetting bands[bandstack::chainLength] = {
    {110, 0.5f, 6}, {500, 1.0f, -4}, {2000, 1.0f, 3}, {6000, 0.8f, -3}, {8000, 0.7f, 5},
};

inline bool isShelf(int k)
{
    return k == 0 || k == bandstack::chainLength - 1;
}

// The bands designed straight into sections, for the chain measured without the module.
inline void designChain(bandstack::BiquadSection (&chain)[bandstack::chainLength])
{
    for (int k = 0; k < bandstack::chainLength; ++k) {
        const BandSetting& b = bands[k];
        bandstack::clearState(chain[k]);
        if (k == 0)
            bandstack::designLowShelf(chain[k], b.frequency, b.gainDb, b.shape, sampleRate);
        else if (k == bandstack::chainLength - 1)
            bandstack::designHighShelf(chain[k], b.frequency, b.gainDb, b.shape, sampleRate);
        else
            bandstack::designPeak(chain[k], b.frequency, b.gainDb, b.shape, sampleRate);
    }
}

// Five direct-form biquads with float coefficients and state and double sums, designed as the
// bands: the least a straightforward loop does, the yardstick of the section chain.
class ReferenceBiquads {
public:
    ReferenceBiquads()
    {
        bandstack::BiquadSection chain[bandstack::chainLength];
        designChain(chain);
        for (int k = 0; k < bandstack::chainLength; ++k) {
            const float values[5] = {chain[k].nb0, chain[k].nb1, chain[k].nb2, chain[k].na1, chain[k].na2};
            std::copy(values, values + 5, kept.c[k]);
        }
    }

    void run(const float* in, float* out, int32_t count)
    {
        // A local copy, so that the output stores cannot alias the coefficients or the state.
        Biquads local = kept;
        auto&   c = local.c;
        auto&   s = local.s;
        for (int32_t n = 0; n < count; ++n) {
            float x = in[n];
            for (int k = 0; k < bandstack::chainLength; ++k) {
                const float y = float(double(c[k][0]) * x + double(c[k][1]) * s[k][0] + double(c[k][2]) * s[k][1] -
                                      double(c[k][3]) * s[k][2] - double(c[k][4]) * s[k][3]);
                s[k][1] = s[k][0], s[k][0] = x, s[k][3] = s[k][2], s[k][2] = y;
                x = y;
            }
            out[n] = x;
        }
        kept = local;
    }

private:
    struct Biquads {
        float c[bandstack::chainLength][5];
        float s[bandstack::chainLength][4] = {};
    };
    Biquads kept;
};

// The bands as pin values (volts / 10) on an opened equalizer instance: 1 V per octave from 440 Hz
// at 5 V, shelf slopes as they are, bandwidths over 4, 1 V per dB.
inline void setBandPins(modhost::Instance& eq, int32_t block)
{
    for (int k = 0; k < bandstack::chainLength; ++k) {
        const BandSetting& b = bands[k];
        const float        cutPin = float((std::log2(b.frequency / 440.0) + 5.0) / host::voltsPerSignalUnit);
        const float pins[3] = {cutPin, isShelf(k) ? b.shape : b.shape / 4, float(b.gainDb / host::voltsPerSignalUnit)};
        for (int p = 0; p < 3; ++p)
            std::fill(eq.buffer(1 + 3 * k + p), eq.buffer(1 + 3 * k + p) + block, pins[p]);
    }
}

}  // namespace benchbands
