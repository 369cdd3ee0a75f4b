// The SSE2 kernel against the plain chain, bit for bit, and the denormal guard on the output.
#include "bandstack/SectionChain.h"
#include "bandstack/SectionChainSse2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace bandstack;
using Chain = BiquadSection[chainLength];

// Frequencies reach 0.6 of the rate, beyond half of it, and shapes run from 0 to 1.2, so the
// designs' own limits are exercised too. The order is the fixed one of the chain: low shelf, three
// peaks, high shelf.
void designRandomly(Chain& chain, std::mt19937& random, float rate)
{
    std::uniform_real_distribution<float> frequency(10.0f, rate * 0.6f), gain(-24.0f, 24.0f), shape(0.0f, 1.2f);
    designLowShelf(chain[0], frequency(random), gain(random), shape(random), rate);
    for (int k = 1; k < 4; ++k)
        designPeak(chain[k], frequency(random), gain(random), shape(random), rate);
    designHighShelf(chain[4], frequency(random), gain(random), shape(random), rate);
}

std::vector<float> randomSignal(std::mt19937& random, size_t length)
{
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float>                    signal(length);
    for (float& x : signal)
        x = sample(random);
    return signal;
}

// Compares bytes rather than floats, so 0.0 and -0.0 count as different and equal NaN patterns as
// the same.
bool sameBits(const void* a, const void* b, size_t bytes)
{
    return std::memcmp(a, b, bytes) == 0;
}

TEST(SectionChain, Sse2KernelGivesThePlainChainsBitsOverCallsOfEveryLengthWithRedesigns)
{
    std::mt19937 random(20260917);
    for (float rate : {8000.0f, 44100.0f, 192000.0f}) {
        Chain skewed{}, plain{};
        designRandomly(plain, random, rate);
        // Both chains start from one random design; a second call to designRandomly would draw
        // other numbers.
        std::memcpy(skewed, plain, sizeof plain);
        const std::vector<float> input = randomSignal(random, 400000);
        std::vector<float>       outSkewed(input.size()), outPlain(input.size());
        // Nineteen lengths, zero among them, taken in turn. Redesigns come every seventh call, and
        // as 7 and 19 share no factor, they follow calls of every length in the course of the run.
        const int32_t            lengths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 256, 1000, 4097, 31, 64};
        size_t                   at = 0;
        for (int call = 0; at < input.size(); ++call) {
            // The last call is cut to what is left of the input. A call of length zero does not
            // move the position, but the next call takes another length, so the loop still ends.
            const int32_t count = std::min<int32_t>(lengths[call % std::size(lengths)], int32_t(input.size() - at));
            runChainSse2(skewed, input.data() + at, outSkewed.data() + at, count);
            runChain(plain, input.data() + at, outPlain.data() + at, count);
            ASSERT_TRUE(sameBits(outSkewed.data() + at, outPlain.data() + at, count * sizeof(float)))
                << "call " << call << " of " << count << " at " << rate;
            // Equal output is not enough: a difference in the state would only show in a later
            // call, so it is caught at the call that caused it.
            ASSERT_TRUE(sameBits(skewed, plain, sizeof plain)) << "state after call " << call;
            at += size_t(count);
            if (call % 7 == 3) {  // a redesign between calls continues from the present state
                designRandomly(plain, random, rate);
                for (int k = 0; k < chainLength; ++k) {
                    // Only the new coefficients are taken from the plain chain. The state values
                    // are put back so that the SSE2 chain goes on from what its own kernel left.
                    const BiquadSection state = skewed[k];
                    skewed[k] = plain[k];
                    skewed[k].x1 = state.x1, skewed[k].x2 = state.x2, skewed[k].y1 = state.y1, skewed[k].y2 = state.y2;
                }
            }
        }
    }
}

TEST(SectionChain, InputAndOutputMayBeOneBuffer)
{
    std::mt19937 random(7);
    Chain        apart{}, shared{};
    designRandomly(apart, random, 48000);
    std::memcpy(shared, apart, sizeof apart);
    const std::vector<float> input = randomSignal(random, 5000);
    // inPlace starts as a copy of the input and is overwritten block by block; five calls of 1000
    // samples also carry the state from one shared block to the next.
    std::vector<float>       output(input.size()), inPlace = input;
    for (size_t at = 0; at < input.size(); at += 1000) {
        runChainSse2(apart, input.data() + at, output.data() + at, 1000);
        runChainSse2(shared, inPlace.data() + at, inPlace.data() + at, 1000);
    }
    EXPECT_TRUE(sameBits(output.data(), inPlace.data(), output.size() * sizeof(float)));
}

// Sections that pass their input through exactly, so that only the guard acts.
void passThrough(Chain& chain)
{
    // Assigning a fresh section also clears the state, which the caller needs because it declares
    // its chain without an initialiser.
    for (BiquadSection& s : chain) {
        s = BiquadSection{};
        s.nb0 = 1.0f;
    }
}

TEST(SectionChain, TinyOutputsBecomeZeroAndOrdinaryOnesStayWhileTheStatesKeepTheirValues)
{
    struct Case {
        float in, out;
    };
    // The guard's threshold must lie between 1e-30, which becomes zero, and 1e-10, which has to
    // come through unchanged.
    const Case cases[] = {
        {1e-30f, 0.0f},   {-1e-30f, 0.0f}, {std::numeric_limits<float>::denorm_min(), 0.0f},
        {0.5f, 0.5f},     {1.0f, 1.0f},    {-0.75f, -0.75f},
        {1e-10f, 1e-10f},
    };
    for (auto run : {runChainSse2, runChain}) {
        for (const Case& c : cases) {
            Chain chain;
            passThrough(chain);
            // The output is filled with -1, which no case expects, so a sample the kernel failed
            // to write is noticed.
            std::vector<float> input(300, c.in), output(300, -1.0f);
            run(chain, input.data(), output.data(), int32_t(input.size()));
            for (float y : output)
                ASSERT_EQ(y, c.out) << c.in;
            // The last section still remembers 1e-30 where the output is 0: the guard may change
            // the sample handed out, not the value the filter goes on with.
            EXPECT_EQ(chain[chainLength - 1].y1, c.in);
        }
    }
}

}  // namespace
