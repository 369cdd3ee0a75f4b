// Long randomized sessions, each played twice: by the module as built, through its exports, which
// drives its engine in steady runs, and by the same engine built into the test and driven one full
// step per sample. Every output sample and every request made of the host must agree bit for bit:
// random block sizes and offsets, inputs held, ramped, stepped and noisy (not-a-number and
// infinities included), gate and rewind edges, settings and files changed between blocks, sleep
// and wake. Whatever is done to make the steady runs fast must leave all of it unchanged.
#include "CoreLibrary.h"
#include "PlayerHarness.h"
#include "WaveFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

namespace playertest {
namespace {

constexpr int32_t blockSize = 512;
constexpr float   hostRate = 44100.0f;

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

WaveContent noiseWave(int32_t frames, int32_t channels, int32_t bits, int32_t sampleRate, uint32_t seed)
{
    WaveContent wave;
    wave.channels = channels;
    wave.bits = bits;
    wave.sampleRate = sampleRate;
    std::mt19937                           random(seed);
    const int32_t                          limit = bits == 24 ? 1 << 23 : 1 << 15;
    std::uniform_int_distribution<int32_t> sample(-limit, limit - 1);
    for (int32_t n = 0; n < frames; ++n) {
        wave.left.push_back(sample(random));
        if (channels == 2)
            wave.right.push_back(sample(random));
    }
    return wave;
}

WaveContent withLoop(WaveContent wave, int32_t start, int32_t end)
{
    wave.withLoop = true;
    wave.loopStart = start;
    wave.loopEnd = end;
    return wave;
}

WaveContent claimingMore(WaveContent wave, int32_t extra)
{
    wave.claimedExtraFrames = extra;
    return wave;
}

// The files a session switches between: rates, widths and channel counts, stored loops inside,
// at the start of and beyond the data, a header promising more than the file holds, a file of
// one frame and a name that opens nothing.
class SessionFiles {
public:
    SessionFiles()
        : long16(noiseWave(40000, 2, 16, 44100, 1)), mono24(withLoop(noiseWave(3000, 1, 24, 22050, 2), 1200, 2600)),
          loopAtZero(withLoop(noiseWave(2600, 2, 16, 48000, 3), 0, 1500)),
          loopBeyond(withLoop(noiseWave(1800, 2, 24, 44100, 4), 1500, 2500)),
          truncated(claimingMore(noiseWave(2100, 2, 16, 44100, 5), 700)), oneFrame(noiseWave(1, 2, 16, 44100, 6))
    {
    }

    std::string pick(std::mt19937& random) const
    {
        const std::string names[] = {long16.path(),     long16.path(),    mono24.path(),   loopAtZero.path(),
                                     loopBeyond.path(), truncated.path(), oneFrame.path(), "no-such-file.wav"};
        return names[random() % (sizeof names / sizeof names[0])];
    }

    const std::string& first() const { return long16.path(); }

private:
    TempWave long16, mono24, loopAtZero, loopBeyond, truncated, oneFrame;
};

// One input pin's signal: a run of samples held, ramped, stepped or noisy, then the next run.
class Signal {
public:
    Signal(std::vector<float> values, uint32_t seed) : values(std::move(values)), random(seed) { next(); }

    float sample()
    {
        if (left-- <= 0)
            next();
        float v = current;
        switch (shape) {
        case Shape::held:
            break;
        case Shape::ramp:
            current = static_cast<float>(current + step);
            break;
        case Shape::pulses:
            if (++phase >= period) {
                phase = 0;
                current = current == high ? low : high;
            }
            break;
        case Shape::noise:
            v = value();
            break;
        }
        return v;
    }

private:
    enum class Shape { held, ramp, pulses, noise };

    float value()
    {
        if (random() % 4 == 0)
            return std::uniform_real_distribution<float>(-1.2f, 1.2f)(random);
        return values[random() % values.size()];
    }

    void next()
    {
        left = static_cast<int32_t>(std::exponential_distribution<double>(1.0 / 3000.0)(random));
        const uint32_t r = random() % 16;
        shape = r < 9 ? Shape::held : r < 12 ? Shape::ramp : r < 15 ? Shape::pulses : Shape::noise;
        current = value();
        if (shape == Shape::ramp) {
            const float target = value();
            step = std::isfinite(target) && std::isfinite(current) && left > 0 ? (target - current) / left : 0.0;
        }
        if (shape == Shape::pulses) {
            low = value();
            high = value();
            current = low;
            period = 1 + static_cast<int32_t>(random() % 600);
            phase = 0;
        }
    }

    std::vector<float> values;
    std::mt19937       random;
    Shape              shape = Shape::held;
    int32_t            left = 0;
    float              current = 0.0f;
    double             step = 0.0;
    float              low = 0.0f, high = 0.0f;
    int32_t            period = 1, phase = 0;
};

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

const int32_t inputPins[6] = {Pin::pinGate,     Pin::pinRewind, Pin::pinFilePos,
                              Pin::pinStartAdj, Pin::pinEndAdj, Pin::pinPitch};
const int32_t outputPins[4] = {Pin::pinOutputL, Pin::pinOutputR, Pin::pinFilePosOut, Pin::pinPlayLength};

// One host driving two players alike: the module as built, in steady runs, and the engine built
// into the test, sample by sample.
class Twins {
public:
    Twins(bool repeat, const modhost::InstanceOptions& options)
        : steady(tapedeckLibrary(), repeat, options), plain(sampleBySampleLibrary(), repeat, options)
    {
        for (int32_t o = 0; o < 4; ++o)
            for (int32_t t = 0; t < 2; ++t)
                outputs[t][o] = host(t).buffer(outputPins[o]);
    }

    void load(const std::string& name)
    {
        both([&](Player& p) { p.load(name); });
    }
    void set(int32_t pin, int16_t value)
    {
        both([&](Player& p) { p.set(pin, value); });
    }
    void announce(int32_t pin, int32_t status)
    {
        both([&](Player& p) { p.host().announce(pin, status); });
    }
    void input(int32_t pin, int32_t k, float value)
    {
        both([&](Player& p) { p.host().buffer(pin)[k] = value; });
    }
    void process(int32_t offset, int32_t count)
    {
        both([&](Player& p) { p.host().process(offset, count); });
    }

    // Hands output `pin` the memory of input `input` from its sample `shift` on.
    void overlay(int32_t pin, int32_t input, int32_t shift)
    {
        for (int32_t t = 0; t < 2; ++t) {
            float* const laid = host(t).buffer(input) + shift;
            std::memcpy(host(t).pins()[static_cast<size_t>(pin)].variable, &laid, sizeof laid);
            outputs[t][std::find(outputPins, outputPins + 4, pin) - outputPins] = laid;
        }
    }

    // Outputs of samples offset to offset + count - 1 and the requests made since the last look.
    ::testing::AssertionResult agree(int32_t offset, int32_t count)
    {
        for (int32_t k = offset; k < offset + count; ++k) {
            for (int32_t o = 0; o < 4; ++o) {
                const float got = outputs[0][o][k];
                const float expected = outputs[1][o][k];
                if (!sameBits(got, expected))
                    return ::testing::AssertionFailure()
                           << "sample " << k - offset << " of the block, output pin " << outputPins[o] << ": " << got
                           << " instead of " << expected << " (inputs" << inputsAt(k) << ")";
            }
        }
        const std::vector<modhost::HostRequest>& made = host(0).requests();
        const std::vector<modhost::HostRequest>& expected = host(1).requests();
        for (size_t i = seen; i < std::max(made.size(), expected.size()); ++i) {
            if (i >= made.size() || i >= expected.size())
                return ::testing::AssertionFailure() << made.size() << " requests instead of " << expected.size();
            const modhost::HostRequest& r = made[i];
            const modhost::HostRequest& e = expected[i];
            if (r.opcode != e.opcode || r.index != e.index || r.value != e.value)
                return ::testing::AssertionFailure()
                       << "request " << i << " is opcode " << r.opcode << " (" << r.index << ", " << r.value
                       << ") instead of " << e.opcode << " (" << e.index << ", " << e.value << ")";
        }
        seen = made.size();
        return ::testing::AssertionSuccess();
    }

    bool guardsIntact() { return host(0).guardsIntact() && host(1).guardsIntact(); }

private:
    modhost::validate::ProbedInstance& host(int32_t twin) { return (twin == 0 ? steady : plain).host(); }

    template <class Action>
    void both(const Action& action)
    {
        action(steady);
        action(plain);
    }

    std::string inputsAt(int32_t k)
    {
        std::ostringstream text;
        for (int32_t pin : inputPins)
            text << " " << plain.host().buffer(pin)[k];
        return text.str();
    }

    Player       steady;
    Player       plain;
    const float* outputs[2][4];
    size_t       seen = 0;
};

modhost::InstanceOptions hostOptions()
{
    modhost::InstanceOptions options;
    options.sampleRate = hostRate;
    options.blockSize = blockSize;
    return options;
}

struct Session {
    uint32_t seed;
    int32_t  samples;
};

class Identity : public ::testing::TestWithParam<Session> {};

TEST_P(Identity, SteadyRunsMatchTheStepsBitForBit)
{
    const Session session = GetParam();
    SessionFiles  files;
    std::mt19937  random(session.seed);
    Twins         twins(session.seed % 2 == 1, hostOptions());

    Signal gate({1.0f, 1.0f, 1.0f, 1.0f, -0.3f, 0.0f, -0.0f, nan}, random());
    Signal rewind({0.0f, 0.0f, 0.0f, 1.0f, -1.0f, 0.5f, nan}, random());
    Signal filePos({0.0f, 0.0f, 0.25f, 0.5f, 0.999f, 1.0f, -0.1f, 1.5f, nan, inf}, random());
    Signal startAdj({0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.3f, 0.8f, -0.2f, 2.0f, nan}, random());
    Signal endAdj({1.0f, 1.0f, 1.0f, 1.0f, 0.9f, 0.5f, 0.05f, 1.5f, -0.1f, inf}, random());
    Signal pitch({0.5f, 0.5f, 0.5f, 0.6f, 0.4f, 0.625f, 0.0f, 1.0f, -1.0f, -1.001f, 0.999f, 1.2f, nan}, random());
    Signal* const signals[6] = {&gate, &rewind, &filePos, &startAdj, &endAdj, &pitch};

    twins.load(files.first());
    ASSERT_TRUE(twins.agree(0, 0));
    for (int32_t done = 0; done < session.samples;) {
        // Settings, files and statuses change between blocks.
        if (random() % 8 == 0) {
            const uint32_t what = random() % 16;
            if (what < 9)
                twins.set(Pin::pinDirection + static_cast<int32_t>(what % 5), static_cast<int16_t>(random() % 2));
            else if (what < 12)
                twins.load(files.pick(random));
            else
                twins.announce(Pin::pinGate, static_cast<int32_t>(random() % 3));
        }

        const int32_t offset = random() % 4 == 0 ? static_cast<int32_t>(random() % blockSize) : 0;
        const int32_t count = random() % 32 == 0 ? 0 : static_cast<int32_t>(random() % (blockSize - offset + 1));
        for (int32_t k = offset; k < offset + count; ++k)
            for (int32_t i = 0; i < 6; ++i)
                twins.input(inputPins[i], k, signals[i]->sample());

        twins.process(offset, count);
        ASSERT_TRUE(twins.agree(offset, count)) << "seed " << session.seed << ", block from sample " << done;
        done += count > 0 ? count : 1;
    }
    EXPECT_TRUE(twins.guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Sessions, Identity,
                         ::testing::Values(Session{1, 1000000}, Session{2, 1000000}, Session{3, 1000000},
                                           Session{4, 1000000}, Session{5, 1000000}, Session{6, 1000000},
                                           Session{7, 1000000}, Session{8, 1000000}),
                         [](const ::testing::TestParamInfo<Session>& info) {
                             return "Seed" + std::to_string(info.param.seed);
                         });

// A host may hand an output the memory of an input, at the same place or shifted. Shifted ahead,
// the input then carries what the module wrote a few samples before, and must be read after it.
struct Overlay {
    const char* name;
    int32_t     output;
    int32_t     input;
    int32_t     shift;  // the output's sample k lands on the input's sample k + shift
    bool        repeat;
};

class Overlaid : public ::testing::TestWithParam<Overlay> {};

// Stretches of one value alternate with noise; the host writes that value into the overlaid
// input, so that the module's own output there looks like the host's held input.
constexpr int32_t plateau = 16384;

WaveContent plateauWave()
{
    WaveContent wave = noiseWave(40000, 2, 16, 44100, 7);
    for (int32_t n = 0; n < 40000; ++n)
        if (n / 2000 % 2 == 0)
            wave.left[n] = wave.right[n] = plateau;
    return wave;
}

TEST_P(Overlaid, OutputsLaidOverInputsMatchTheSteps)
{
    const Overlay  overlay = GetParam();
    const TempWave file(plateauWave());
    std::mt19937   random(17);
    Twins          twins(overlay.repeat, hostOptions());
    twins.load(file.path());
    twins.overlay(overlay.output, overlay.input, overlay.shift);

    // Inputs held for long stretches, so that a read ahead of the writes would find them held.
    Signal        gate({1.0f, 1.0f, 0.0f}, random());
    Signal        rewind({0.0f, 0.0f, 1.0f}, random());
    Signal        filePos({0.0f, 0.25f}, random());
    Signal        startAdj({0.0f, 0.0f, 0.1f}, random());
    Signal        endAdj({1.0f, 1.0f, 0.9f}, random());
    Signal        pitch({0.5f, 0.5f, 0.6f, 0.45f}, random());
    Signal        plateauValue({sampleValue(plateau)}, random());
    Signal* const signals[6] = {&gate, &rewind, &filePos, &startAdj, &endAdj, &pitch};

    const int32_t lowest = overlay.shift < 0 ? -overlay.shift : 0;
    const int32_t room = blockSize - lowest - (overlay.shift > 0 ? overlay.shift : 0);
    for (int32_t done = 0; done < 200000;) {
        const int32_t offset = lowest + static_cast<int32_t>(random() % 8);
        const int32_t count = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(room - 8));
        for (int32_t i = 0; i < 6; ++i)
            for (int32_t k = offset; k < offset + count; ++k)
                twins.input(inputPins[i], k, (inputPins[i] == overlay.input ? &plateauValue : signals[i])->sample());

        twins.process(offset, count);
        ASSERT_TRUE(twins.agree(offset, count)) << overlay.name << ", block from sample " << done;
        done += count;
    }
    EXPECT_TRUE(twins.guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Overlays, Overlaid,
    ::testing::Values(Overlay{"LeftOnGateOneAhead", Pin::pinOutputL, Pin::pinGate, 1, false},
                      Overlay{"LeftOnPitchTwoAhead", Pin::pinOutputL, Pin::pinPitch, 2, false},
                      Overlay{"RightOnEndAdjFiveAhead", Pin::pinOutputR, Pin::pinEndAdj, 5, true},
                      Overlay{"FilePosOnPitchOneAhead", Pin::pinFilePosOut, Pin::pinPitch, 1, true},
                      Overlay{"PlayLengthOnStartAdjThreeAhead", Pin::pinPlayLength, Pin::pinStartAdj, 3, false},
                      Overlay{"RightOnRewindInPlace", Pin::pinOutputR, Pin::pinRewind, 0, true},
                      Overlay{"LeftOnFilePosTwoBehind", Pin::pinOutputL, Pin::pinFilePos, -2, false}),
    [](const ::testing::TestParamInfo<Overlay>& info) { return std::string(info.param.name); });

// At the recorded speed from a whole frame, steady play runs a whole block past its first sample
// at once. The edges it must stop at (the window's, the range's, the seams') fall on every sample
// of such a run in turn here: a first block of each length up to a full one shifts where the later
// blocks' runs end. The file is at the host's rate and Pitch at 5 V, so every position is a whole
// frame.
struct Edges {
    const char* name;
    int16_t     direction;
    bool        repeat;
};

void PrintTo(const Edges& edges, std::ostream* out)
{
    *out << edges.name;
}

class UnitSpeed : public ::testing::TestWithParam<Edges> {};

TEST_P(UnitSpeed, RunsStopAtEveryEdgeWhicheverSampleItFallsOn)
{
    const Edges       edges = GetParam();
    const TempWave    file(noiseWave(3000, 2, 16, 44100, 7));
    constexpr int32_t block = 257;  // its first sample played in full, then a run of 256
    const float       held[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f};
    for (int32_t first = 1; first <= block; ++first) {
        Twins twins(edges.repeat, hostOptions());
        twins.set(Pin::pinDirection, edges.direction);
        twins.load(file.path());
        for (int32_t k = 0; k < block; ++k)
            for (int32_t i = 0; i < 6; ++i)
                twins.input(inputPins[i], k, held[i]);
        twins.input(Pin::pinRewind, 0, 1.0f);
        twins.process(0, first);
        ASSERT_TRUE(twins.agree(0, first)) << edges.name << ", first block of " << first;
        twins.input(Pin::pinRewind, 0, 0.0f);
        for (int32_t done = first; done < 3300; done += block) {
            twins.process(0, block);
            ASSERT_TRUE(twins.agree(0, block)) << edges.name << ", first block of " << first << ", from sample " << done;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, UnitSpeed,
                         ::testing::Values(Edges{"ForwardToTheRangeEnd", 0, false}, Edges{"ReverseToTheStart", 1, false},
                                           Edges{"ForwardOverSeams", 0, true}, Edges{"ReverseOverSeams", 1, true}),
                         [](const ::testing::TestParamInfo<Edges>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace playertest
