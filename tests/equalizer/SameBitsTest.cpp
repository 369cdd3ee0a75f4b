// Both builds (x86-64 natively, i686 under wine) must compute the same bits. A fixed run of
// designs and samples is summed up in one hash, the same constant for both builds and for both
// the plain chain and the SSE2 kernel.
#include "bandstack/ParameterMapping.h"
#include "bandstack/SectionChain.h"
#include "bandstack/SectionChainSse2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace bandstack;

// FNV-1a over raw bytes: each byte is xored in before the multiplication, which wraps modulo 2^64.
// The result therefore depends on the order of the add calls as well as on their data.
struct Fnv {
    uint64_t value = 14695981039346656037ull;
    void     add(const void* data, size_t bytes)
    {
        for (size_t i = 0; i < bytes; ++i)
            value = (value ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
    }
};

TEST(SameBits, DesignsMappingAndChainGiveTheRecordedBits)
{
    struct Chain {
        const char* name;
        void (*run)(BiquadSection (&)[chainLength], const float*, float*, int32_t);
    };
    // Seed, hash and chain are set up anew for each implementation, so both see the same designs
    // and samples and must reach the same constant.
    for (const Chain& c : {Chain{"plain", runChain}, Chain{"sse2", runChainSse2}}) {
        uint32_t noise = 2026;
        auto     next = [&] {
            // The unsigned arithmetic wraps modulo 2^32; read as signed and divided by 2^31 it
            // gives values from -1 to 1.
            noise = noise * 1664525u + 1013904223u;
            return float(int32_t(noise)) * (1.0f / 2147483648.0f);
        };
        Fnv                hash;
        // The chain lives across rounds and rates, so each redesign meets the state left by the
        // samples before it.
        BiquadSection      chain[chainLength]{};
        std::vector<float> signal(997), output(signal.size());
        for (float rate : {8000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
            for (int round = 0; round < 40; ++round) {
                for (int k = 0; k < chainLength; ++k) {
                    // Pin values run from about -0.1 to 1.1, past both frequency limits; gain and
                    // shape overshoot theirs as well. Each draw is a statement of its own, which
                    // fixes the order in which the noise is used up.
                    const float f = pinToFrequency(0.6f * next() + 0.5f, rate);
                    const float gain = pinToGain(2.5f * next());
                    const float shape =
                        k == 0 || k == 4 ? pinToSlope(0.55f * next() + 0.5f) : pinToBandwidth(0.55f * next() + 0.5f);
                    if (k == 0)
                        designLowShelf(chain[k], f, gain, shape, rate);
                    else if (k == 4)
                        designHighShelf(chain[k], f, gain, shape, rate);
                    else
                        designPeak(chain[k], f, gain, shape, rate);
                    // Hashing the whole section takes in the state carried over from the previous
                    // round along with the new coefficients.
                    hash.add(&chain[k], sizeof chain[k]);
                }
                for (float& x : signal)
                    x = next();
                c.run(chain, signal.data(), output.data(), int32_t(signal.size()));
                hash.add(output.data(), output.size() * sizeof(float));
            }
        }
        EXPECT_EQ(hash.value, 0x44990f56d3e0167aull) << c.name;
    }
}

}  // namespace
