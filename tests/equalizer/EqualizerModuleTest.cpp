// The equalizer through its real entry `main`, driven by the host library as the host drives it.
#include "bandstack/EqualizerModule.h"
#include "bandstack/ParameterMapping.h"
#include "bandstack/SectionChain.h"
#include "host/EntryPointAbi.h"
#include "host/HostCallback.h"
#include "modhost/lib/ModuleDescription.h"
#include "modhost/lib/ModuleLibrary.h"
#include "modhost/validate/ProbedInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace bandstack;
using host::entry::DispatcherOpcode;

// The dispatch calls take the opcode as a plain int32_t, so the enumerator is converted here, once
// for the whole suite.
constexpr int32_t opcode(DispatcherOpcode o)
{
    return static_cast<int32_t>(o);
}

// Both the block size given to the host library and the length the tests use for each pin's
// buffer. Any offset plus count passed to process has to stay within it.
constexpr int32_t blockSize = 256;
constexpr int32_t outputPin = EqualizerModule::outputPin;

// Pin 0 is the input, so band k's three controls begin at pin 1 + 3k. Band 2 has its Cut at 7, its
// shape at 8 and its gain at 9.
int32_t cutPin(int band)
{
    return 1 + 3 * band;
}
// The same place in a band holds a slope for the two outer bands and a bandwidth for the bands
// between them; Model::setShape makes that distinction.
int32_t shapePin(int band)
{
    return 2 + 3 * band;
}
// Gain is the last control of a band: band 4 gives 3 + 12 = 15, the pin just before the output at
// 16.
int32_t gainPin(int band)
{
    return 3 + 3 * band;
}

// What the equalizer should be doing: each band's settings as the pins last set them, designed
// with the same sections, run through the plain chain. The module's output must match it bit
// for bit.
class Model {
public:
    // The arrays are in pin units, where 0.1 is one octave and 0.4 is 220 Hz: the low shelf starts
    // at 110 Hz, the peaks at 220 Hz and the high shelf at 880 Hz. These are the module's own
    // starting settings, which hold until a pin moves away from 0.0; they are not the default
    // texts the pins announce.
    explicit Model(float rate) : rate(rate)
    {
        const float initialCut[chainLength] = {0.3f, 0.4f, 0.4f, 0.4f, 0.6f};
        const float initialShape[chainLength] = {0.8f, 0.3f, 0.3f, 0.3f, 0.8f};
        for (int k = 0; k < chainLength; ++k) {
            // The memory is cleared here and not in the setters, so a later change of a control
            // goes on from whatever the section still holds, as it has to in the module for the
            // bits to agree.
            clearState(sections[k]);
            frequency[k] = pinToFrequency(initialCut[k], rate);
            shape[k] = isShelf(k) ? pinToSlope(initialShape[k]) : pinToBandwidth(initialShape[k]);
            gainDb[k] = 0.0f;
            design(k);
        }
    }
    // The new value is stored before design runs, because design reads the stored settings and
    // combines the changed one with the band's other two.
    void setCut(int k, float v) { frequency[k] = pinToFrequency(v, rate), design(k); }
    // One pin value means different things by band: 0.3 is converted as a bandwidth for bands 1 to
    // 3 but as a slope for bands 0 and 4.
    void setShape(int k, float v) { shape[k] = isShelf(k) ? pinToSlope(v) : pinToBandwidth(v), design(k); }
    void setGain(int k, float v) { gainDb[k] = pinToGain(v), design(k); }
    // Running the chain moves the sections' memory on. The model must therefore get the same
    // samples as the module, in the same order and with control changes at the same points, or
    // later comparisons fail.
    void run(const float* in, float* out, int32_t count) { runChain(sections, in, out, count); }

private:
    // With five bands these are 0 and 4; bands 1 to 3 are peaks.
    static bool isShelf(int k) { return k == 0 || k == chainLength - 1; }
    // Rebuilds one section from its three stored settings, which are already in Hz, dB, and slope
    // or bandwidth. The other bands' coefficients are left alone.
    void        design(int k)
    {
        if (k == 0)
            designLowShelf(sections[k], frequency[k], gainDb[k], shape[k], rate);
        else if (k == chainLength - 1)
            designHighShelf(sections[k], frequency[k], gainDb[k], shape[k], rate);
        else
            designPeak(sections[k], frequency[k], gainDb[k], shape[k], rate);
    }

    // Fixed at construction, as the module keeps the rate it had when it was opened.
    float         rate;
    // Coefficients and running memory live together in a section, so one array carries the whole
    // state of the chain from one run to the next.
    BiquadSection sections[chainLength];
    // Converted values, not pin values: a gain pin of 1.2 is kept here as 12 dB.
    float         frequency[chainLength], shape[chainLength], gainDb[chainLength];
};

// Loads the library anew for each test and offers the tools for comparing an instance with a
// Model. Instances are locals of the test bodies, so they are gone before the library member they
// were made from is destroyed.
class Equalizer : public testing::Test {
protected:
    void SetUp() override
    {
        library.load(modhost::moduleLibraryPath("bandstack", MODULE_DIR));
        // A fatal failure in SetUp keeps the test body from running, so no test drives a library
        // of another kind.
        ASSERT_EQ(library.generation(), modhost::Generation::entryPoint);
    }

    // The rate goes into the options before open, since the equalizer takes its rate at open and a
    // later setSampleRate waits for the next one. The clock starts away from 0, so a report that
    // carried no clock could not pass for a correct one.
    std::unique_ptr<modhost::validate::ProbedInstance> makeOpened(float rate = 44100.0f)
    {
        modhost::InstanceOptions options;
        options.sampleRate = rate;
        options.blockSize = blockSize;
        options.startClock = 5000;
        auto instance = modhost::validate::ProbedInstance::create(library, options);
        instance->open();
        return instance;
    }

    // Sets a control pin's whole buffer to one value.
    static void setPin(modhost::validate::ProbedInstance& eq, int32_t pin, float value)
    {
        // The module reads a control at the first sample of a call. Filling the whole buffer makes
        // the value hold for a call that starts at any offset in the block.
        std::fill(eq.buffer(pin), eq.buffer(pin) + blockSize, value);
    }

    // Fills the input with noise, processes one block and checks the output against the model.
    void expectBlockMatches(modhost::validate::ProbedInstance& eq, Model& model, const char* what)
    {
        // The model and the instance must have processed the same blocks up to here, because both
        // carry filter memory. A test that calls process directly has to run the model as well
        // before it can use this helper again.
        std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
        for (int32_t i = 0; i < blockSize; ++i)
            eq.buffer(0)[i] = sample(random);
        std::vector<float> expected(blockSize);
        model.run(eq.buffer(0), expected.data(), blockSize);
        eq.process(0, blockSize);
        // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 are equal as numbers but
        // fail here, and so does a difference in the last bit.
        EXPECT_EQ(std::memcmp(eq.buffer(outputPin), expected.data(), sizeof(float) * blockSize), 0) << what;
        EXPECT_TRUE(eq.guardsIntact());
    }

    modhost::ModuleLibrary library;
    // The fixed seed repeats the same noise in each run with the same standard library. Tests that
    // also draw control values from it shift the noise that follows.
    std::mt19937           random{99};
};

TEST_F(Equalizer, DescribesItselfAndItsSeventeenSignalPins)
{
    const modhost::ModuleDescription description = modhost::describeModule(library);
    EXPECT_EQ(description.id, "B-Bandrill5");
    EXPECT_EQ(description.name, "Brimmelgast Bandrill 5");
    const std::string& about = description.about;
    // If there is no line break at all, first is npos and first + 1 wraps to 0; the second search
    // then fails too, so the one assertion on second covers both. With the check after it, the
    // text must have exactly three lines, and the middle one is the version.
    const size_t       first = about.find('\n'), second = about.find('\n', first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(about.find('\n', second + 1), std::string::npos);
    EXPECT_EQ(about.substr(first + 1, second - first - 1), "Version 0.90");

    struct Row {
        const char* name;
        int32_t     direction;
        const char* defaultText;
        const char* extraText;
    };
    // Shared by the five gain rows; the other pins have no extra text.
    const char* range = "24,-24,24,-24";
    const Row   rows[] = {
          {"Input", 0, "0", ""},          {"Low Cut", 0, "4", ""},    {"Low Slope", 0, "3", ""},
          {"Low Gain", 0, "0", range},    {"Mid-Lo Cut", 0, "4", ""}, {"Mid-Lo BW", 0, "3", ""},
          {"Mid-Lo Gain", 0, "0", range}, {"Mid Cut", 0, "4", ""},    {"Mid BW", 0, "3", ""},
          {"Mid Gain", 0, "0", range},    {"Mid-Hi Cut", 0, "4", ""}, {"Mid-Hi BW", 0, "3", ""},
          {"Mid-Hi Gain", 0, "0", range}, {"Hi Cut", 0, "4", ""},     {"Hi Slope", 0, "3", ""},
          {"Hi Gain", 0, "0", range},     {"Output", 1, "", ""},
    };
    // This must stop the test on a mismatch, because the loop below indexes the description's pins
    // by row number.
    ASSERT_EQ(description.pins.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const modhost::PinInfo& pin = description.pins[i];
        EXPECT_EQ(pin.name, rows[i].name);
        EXPECT_EQ(pin.direction, rows[i].direction) << pin.name;
        EXPECT_EQ(pin.datatype, host::datatypeSignal) << pin.name;
        EXPECT_EQ(pin.defaultText, rows[i].defaultText) << pin.name;
        EXPECT_EQ(pin.extraText, rows[i].extraText) << pin.name;
    }
}

TEST_F(Equalizer, WritesOnlyThePinFieldsItOwnsAndNothingBeyondPin16)
{
    auto eq = makeOpened();
    ASSERT_NE(eq, nullptr);
    // The host hands a pin its buffer by writing the address into the pin's variable. If two pins
    // shared a variable, the second address would replace the first and both would use one buffer.
    // Comparing with j < i looks at each pair once.
    for (size_t i = 0; i < eq->pins().size(); ++i) {  // one variable of its own per pin
        ASSERT_NE(eq->pins()[i].variable, nullptr);
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(eq->pins()[i].variable, eq->pins()[j].variable);
    }
    // The checks below compare this pointer itself, not its characters, so they show that the
    // field was not written, even with an equal text.
    const char* mark = "caller's";
    for (int32_t index : {-1, 17, 1000}) {
        // Each field starts with a value other than null or 0, so that a module that merely
        // cleared the record would be noticed as well.
        host::PinDescription       description{&description, 7, 7, mark, mark, mark, 7};
        const host::PinDescription before = description;
        EXPECT_EQ(eq->dispatch(opcode(DispatcherOpcode::getPinProperties), index, 0, &description), 0);
        EXPECT_EQ(std::memcmp(&description, &before, sizeof before), 0) << index;
    }
    // The output has neither a default nor an extra text, so both fields, and the flags, must
    // still hold what the caller put there.
    host::PinDescription output{nullptr, 7, 7, mark, mark, mark, 0x1234};
    EXPECT_EQ(eq->dispatch(opcode(DispatcherOpcode::getPinProperties), outputPin, 0, &output), 1);
    EXPECT_EQ(output.defaultText, mark);
    EXPECT_EQ(output.extraText, mark);
    EXPECT_EQ(output.flags, 0x1234u);
    // A Cut pin does have a default text but no extra text, so of the two text fields just the
    // extra one is expected to stay the caller's.
    host::PinDescription cut{nullptr, 7, 7, mark, mark, mark, 0x1234};
    EXPECT_EQ(eq->dispatch(opcode(DispatcherOpcode::getPinProperties), cutPin(0), 0, &cut), 1);
    EXPECT_EQ(cut.extraText, mark);
    EXPECT_EQ(cut.flags, 0x1234u);
}

// A host that passes no record for a description is answered 0, for every index, pins past the
// last included.
TEST_F(Equalizer, NullDescriptionRecordsAreAnsweredWithZero)
{
    auto eq = makeOpened();
    ASSERT_NE(eq, nullptr);
    for (int32_t index : {0, 1, outputPin, 17, -1})
        EXPECT_EQ(eq->dispatch(opcode(DispatcherOpcode::getPinProperties), index, 0, nullptr), 0) << index;
    EXPECT_EQ(eq->dispatch(opcode(DispatcherOpcode::getModuleInfo), 0, 0, nullptr), 0);
}

TEST_F(Equalizer, FirstCallWithEveryControlAtZeroUsesTheInitialSettingsAndPassesTheInputThrough)
{
    auto eq = makeOpened();
    ASSERT_NE(eq, nullptr);
    Model model(44100.0f);
    // A pin at 0.0 matches the value remembered for it from the start, so nothing counts as
    // changed. The low shelf stays at its initial 110 Hz instead of moving to 13.75 Hz, which 0.0
    // means as a frequency.
    expectBlockMatches(*eq, model, "all controls 0.0");
    // At 0 dB a section's numerator and denominator agree apart from float rounding, hence a small
    // tolerance here although the comparison with the model is exact.
    for (int32_t i = 0; i < blockSize; ++i)
        EXPECT_NEAR(eq->buffer(outputPin)[i], eq->buffer(0)[i], 1e-6f);
}

TEST_F(Equalizer, ABandWithOnlySomePinsSetMixesThemWithItsInitialSettings)
{
    auto eq = makeOpened();
    ASSERT_NE(eq, nullptr);
    Model model(44100.0f);
    setPin(*eq, gainPin(0), 1.2f);  // Low Gain 12 dB; its Cut and Slope stay at 110 Hz and 0.8
    model.setGain(0, 1.2f);
    setPin(*eq, shapePin(2), 0.1f);
    model.setShape(2, 0.1f);
    expectBlockMatches(*eq, model, "mixture");
}

TEST_F(Equalizer, EachPinChangeRedesignsItsOwnBandFromThePresentState)
{
    auto eq = makeOpened(48000.0f);
    ASSERT_NE(eq, nullptr);
    Model                                 model(48000.0f);
    // The range for Cut runs past 1.0 on purpose: 1.1 is 28160 Hz, above the limit of 0.49 × 48000
    // = 23520 Hz, so some draws reach that limit.
    std::uniform_real_distribution<float> cut(0.0f, 1.1f), shape(0.0f, 1.0f), gain(-2.4f, 2.4f);
    expectBlockMatches(*eq, model, "before any change");
    // The band changes at each step and the kind of control after each five: step 7 is band 2 and
    // its shape. Sixty steps visit the fifteen controls four times each.
    for (int step = 0; step < 60; ++step) {
        const int band = step % chainLength;
        switch (step / chainLength % 3) {
        case 0: {
            const float v = cut(random);
            setPin(*eq, cutPin(band), v);
            model.setCut(band, v);
            break;
        }
        case 1: {
            const float v = shape(random);
            setPin(*eq, shapePin(band), v);
            model.setShape(band, v);
            break;
        }
        case 2: {
            const float v = gain(random);
            setPin(*eq, gainPin(band), v);
            model.setGain(band, v);
            break;
        }
        }
        expectBlockMatches(*eq, model, "after a change");
        // A second block with the same pin values shows that the memory carried across the
        // redesign still agrees, not just the first samples after it.
        expectBlockMatches(*eq, model, "unchanged");
    }
}

TEST_F(Equalizer, NotANumberAndNegativeZeroLeaveTheBandAsItIs)
{
    auto eq = makeOpened();
    ASSERT_NE(eq, nullptr);
    Model model(44100.0f);
    setPin(*eq, gainPin(1), -0.0f);
    setPin(*eq, cutPin(3), -0.0f);
    expectBlockMatches(*eq, model, "-0.0 equals the remembered 0.0");
    setPin(*eq, gainPin(1), 0.9f);
    model.setGain(1, 0.9f);
    expectBlockMatches(*eq, model, "a number again");
    // A non-number is unequal to everything, itself included, so a plain test for inequality would
    // take it for a change on each call. The model gets no setter call here: the bands must keep 9
    // dB and their initial Cut and slope.
    for (float nan : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()}) {
        setPin(*eq, gainPin(1), nan);
        setPin(*eq, cutPin(1), nan);
        setPin(*eq, shapePin(4), nan);
        expectBlockMatches(*eq, model, "not a number");
    }
    setPin(*eq, gainPin(1), 0.9f);  // the remembered value was never replaced by the non-number
    // This pin never held another number, so 0.0 is still the remembered value and the Cut stays
    // at 220 Hz. Had the non-number been remembered, 0.0 would count as a change and move the peak
    // to 13.75 Hz.
    setPin(*eq, cutPin(1), 0.0f);
    setPin(*eq, shapePin(4), 0.0f);
    expectBlockMatches(*eq, model, "back to the remembered values");
}

TEST_F(Equalizer, ControlsAreReadAtTheFirstSampleOfEachCall)
{
    auto eq = makeOpened();
    ASSERT_NE(eq, nullptr);
    Model model(44100.0f);
    setPin(*eq, gainPin(2), 0.0f);
    // Sample 0 keeps the old 0.0 and samples 1 to 255 hold 1.5, so a module that read any later
    // sample would already boost by 15 dB in this block.
    std::fill(eq->buffer(gainPin(2)) + 1, eq->buffer(gainPin(2)) + blockSize, 1.5f);
    expectBlockMatches(*eq, model, "a change after the first sample waits");
    eq->buffer(gainPin(2))[0] = 1.5f;
    model.setGain(2, 1.5f);
    expectBlockMatches(*eq, model, "seen at the next call's first sample");

    // Pieces of a block: each call reads its own first sample.
    const int32_t half = blockSize / 2;
    // Sample 0 still holds 1.5 from above, so the call at offset 0 sees no change and the call at
    // offset 128 sees -10 dB. The model is given its change between the two halves to match.
    std::fill(eq->buffer(gainPin(2)) + half, eq->buffer(gainPin(2)) + blockSize, -1.0f);
    std::vector<float> expected(blockSize);
    for (int32_t i = 0; i < blockSize; ++i)
        eq->buffer(0)[i] = std::sin(0.05f * float(i));
    model.run(eq->buffer(0), expected.data(), half);
    model.setGain(2, -1.0f);
    model.run(eq->buffer(0) + half, expected.data() + half, half);
    eq->process(0, half);
    eq->process(half, half);
    EXPECT_EQ(std::memcmp(eq->buffer(outputPin), expected.data(), sizeof(float) * blockSize), 0);
}

TEST_F(Equalizer, SampleRateSetAfterOpenWaitsForTheNextOpen)
{
    auto eq = makeOpened(44100.0f);
    ASSERT_NE(eq, nullptr);
    eq->dispatch(opcode(DispatcherOpcode::setSampleRate), 0, 0, nullptr, 8000.0f);
    Model model(44100.0f);
    // 0.8 is 3520 Hz, below 0.49 of either rate (3920 Hz at 8 kHz), so a difference in bits would
    // come from the rate used in the design and not from the frequency limit.
    setPin(*eq, cutPin(2), 0.8f);
    setPin(*eq, gainPin(2), 1.8f);
    model.setCut(2, 0.8f);
    model.setGain(2, 1.8f);
    expectBlockMatches(*eq, model, "still at 44.1 kHz");
}

TEST_F(Equalizer, AllGainsAtZeroPassTheInputThroughOnceDesigned)
{
    auto eq = makeOpened(96000.0f);
    ASSERT_NE(eq, nullptr);
    for (int band = 0; band < chainLength; ++band) {
        setPin(*eq, cutPin(band), 0.1f + 0.2f * band);
        setPin(*eq, shapePin(band), 0.05f + 0.2f * band);
        setPin(*eq, gainPin(band), 0.7f);
    }
    // This block makes the module remember a gain of 0.7. The 0.0 that follows is then a real
    // change to 0 dB, unlike the untouched 0.0 of a new instance.
    eq->process(0, blockSize);
    for (int band = 0; band < chainLength; ++band)
        setPin(*eq, gainPin(band), 0.0f);
    // The sine runs on across blocks without a jump. The first 20 blocks, 5120 samples or about 53
    // ms at 96 kHz, are left unchecked.
    for (int block = 0; block < 40; ++block) {
        for (int32_t i = 0; i < blockSize; ++i)
            eq->buffer(0)[i] = 0.5f * std::sin(0.01f * float(block * blockSize + i));
        eq->process(0, blockSize);
        if (block < 20)
            continue;  // the boosted state dies away first
        for (int32_t i = 0; i < blockSize; ++i)
            ASSERT_NEAR(eq->buffer(outputPin)[i], eq->buffer(0)[i], 1e-5f) << block << ' ' << i;
    }
}

TEST_F(Equalizer, InputAndOutputMayShareOneBuffer)
{
    auto apart = makeOpened(), shared = makeOpened();
    ASSERT_NE(apart, nullptr);
    ASSERT_NE(shared, nullptr);
    float* const common = shared->buffer(0);
    // Overwrites the address the output pin's variable holds, so the module writes its result over
    // the input it is reading. This works if a sample is read before its place is written.
    std::memcpy(shared->pins()[outputPin].variable, &common, sizeof common);  // the host's choice
    for (auto* eq : {apart.get(), shared.get()}) {
        setPin(*eq, gainPin(1), 2.0f);
        setPin(*eq, cutPin(4), 0.2f);
        setPin(*eq, gainPin(4), -1.0f);
    }
    for (int block = 0; block < 4; ++block) {
        // The input has to be written again for each block, because in the shared instance the
        // last call replaced it with the output.
        for (int32_t i = 0; i < blockSize; ++i)
            apart->buffer(0)[i] = common[i] = 0.3f * std::sin(0.2f * float(block * blockSize + i));
        apart->process(0, blockSize);
        shared->process(0, blockSize);
        EXPECT_EQ(std::memcmp(apart->buffer(outputPin), common, sizeof(float) * blockSize), 0) << block;
    }
}

TEST_F(Equalizer, TinyOutputsAreWrittenAsZero)
{
    auto eq = makeOpened();
    ASSERT_NE(eq, nullptr);
    // 1e-30 is still an ordinary float, far above the smallest normal one of about 1.2e-38, so a
    // processor that flushes denormals would not turn it into 0 by itself.
    setPin(*eq, 0, 1e-30f);
    eq->process(0, blockSize);
    for (int32_t i = 0; i < blockSize; ++i)
        ASSERT_EQ(eq->buffer(outputPin)[i], 0.0f) << i;
}

TEST_F(Equalizer, EveryPeakHeldAtHalfTheRateStaysFiniteForAMillionSamples)
{
    // Each of these lies above the limit of 0.49 × 44100 = 21609 Hz: 1.07 already means about 22.9
    // kHz. 100.0 is 995 octaves above 440 Hz, more than a float can express, so the limit must
    // cope with that too.
    for (float cut : {1.07f, 1.5f, 2.0f, 100.0f}) {
        auto eq = makeOpened(44100.0f);
        ASSERT_NE(eq, nullptr);
        for (int band = 0; band < chainLength; ++band) {
            setPin(*eq, cutPin(band), cut);
            setPin(*eq, shapePin(band), 1.0f);
            setPin(*eq, gainPin(band), band % 2 ? 2.4f : -2.4f);
        }
        std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
        float                                 largest = 0.0f;
        // 1000000 / 256 is 3906 in whole numbers; the extra block brings the run to 1000192
        // samples.
        for (int block = 0; block < 1000000 / blockSize + 1; ++block) {
            for (int32_t i = 0; i < blockSize; ++i)
                eq->buffer(0)[i] = sample(random);
            eq->process(0, blockSize);
            for (int32_t i = 0; i < blockSize; ++i) {
                const float y = eq->buffer(outputPin)[i];
                // This check must come before std::max, which returns its first argument when the
                // second is not a number and would let such a sample go unnoticed.
                ASSERT_TRUE(std::isfinite(y)) << cut << " block " << block;
                largest = std::max(largest, std::fabs(y));
            }
        }
        EXPECT_LT(largest, 1000.0f) << cut;
    }
}

TEST_F(Equalizer, TheOutputReportsTheLargestInputStatusAtTheCurrentClock)
{
    auto eq = makeOpened();
    ASSERT_NE(eq, nullptr);
    // Picks the status reports out of the request log in the order they were sent, copying them so
    // that a later clearRequests does not affect them.
    auto reports = [&] {
        std::vector<modhost::HostRequest> found;
        for (const modhost::HostRequest& r : eq->requests())
            if (r.opcode == int32_t(host::HostOpcode::setPinStatus))
                found.push_back(r);
        return found;
    };
    eq->clearRequests();
    const uint32_t start = eq->sampleClock();
    // The four clocks fall within the one block processed below. Each announcement is answered by
    // a report, even when the result stays the same.
    eq->announceAt(1, host::pinStatusStatic, 0, start + 10);
    eq->announceAt(5, host::pinStatusRunning, 0, start + 10);
    eq->announceAt(9, host::pinStatusChanged, 0, start + 20);
    eq->announceAt(9, host::pinStatusStatic, 0, start + 30);
    eq->process(0, blockSize);
    const std::vector<modhost::HostRequest> sent = reports();
    ASSERT_EQ(sent.size(), 4u);
    // Pin 1 static gives 0, pin 5 running gives 2, and neither status of pin 9 exceeds that 2, so
    // it is reported twice more.
    const int32_t  values[] = {0, 2, 2, 2};
    const uint32_t clocks[] = {start + 10, start + 10, start + 20, start + 30};
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].index, outputPin);
        EXPECT_EQ(sent[i].value, values[i]) << i;
        EXPECT_EQ(uint32_t(sent[i].ptr), clocks[i]) << i;
    }
    EXPECT_EQ(eq->outputStatus(outputPin), host::pinStatusRunning);

    // Status 1 counts while it is being told, then reads 0 again.
    eq->clearRequests();
    // Pin 5 was the one running, so the largest falls to 0; pin 0's change raises it to 1. By the
    // time pin 15 is announced that 1 has lapsed, and the third report is 0 again.
    eq->announce(5, host::pinStatusStatic);
    eq->announce(0, host::pinStatusChanged);
    eq->announce(15, host::pinStatusStatic);
    eq->process(0, blockSize);
    const std::vector<modhost::HostRequest> again = reports();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[0].value, 0);
    EXPECT_EQ(again[1].value, 1);
    EXPECT_EQ(again[2].value, 0);
}

TEST_F(Equalizer, AnEmptyCallReadsNoControlAndWritesNothing)
{
    auto eq = makeOpened();
    ASSERT_NE(eq, nullptr);
    Model model(44100.0f);
    setPin(*eq, gainPin(0), 2.0f);
    // A marker in the output buffer: a sample still at 7 was not written.
    setPin(*eq, outputPin, 7.0f);
    auto* record = static_cast<host::entry::ModuleRecord*>(eq->moduleRecord());
    record->process(record, blockSize, 0);  // just past the buffers: nothing may be read there
    for (int32_t i = 0; i < blockSize; ++i)
        ASSERT_EQ(eq->buffer(outputPin)[i], 7.0f);
    // The empty call must not use up the change: the module has to find the 20 dB at the next call
    // that has samples.
    model.setGain(0, 2.0f);
    expectBlockMatches(*eq, model, "the change is seen by the next call");
}

}  // namespace

// Control sequences a patch can send that once drove the output to overflow and non-numbers
// although every input was finite: controls jumping at every sample or every block, an audio-rate
// sweep, and a low shelf whose float coefficients put a pole outside the unit circle.
struct HostileCase {
    const char* what;
    float       rate;
    // Has to divide blockSize, as 1 and 256 do, or a call near the end of the block would run past
    // the buffers.
    int32_t     callSize;  // samples per process call; the controls are read at each call's start
    int32_t     samples;
    // Must fill the whole array, which the test passes in without setting it first. Element k
    // feeds pin k + 1.
    void (*controls)(std::mt19937& random, int32_t sample, float (&pins)[15]);  // pins 1 to 15
    // The largest float here means that the output need just be finite.
    float largestAllowed;  // jumps among far designs ring up; held controls give the ordinary response
};

const HostileCase hostileCases[] = {
    {"every control random in 0..1 at every sample", 44100.0f, 1, 20000,
     [](std::mt19937& random, int32_t, float (&pins)[15]) {
         for (float& pin : pins)
             pin = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
     },
     std::numeric_limits<float>::max()},
    {"every control random in -2..2 every 256 samples", 44100.0f, 256, 300000,
     [](std::mt19937& random, int32_t, float (&pins)[15]) {
         for (float& pin : pins)
             pin = std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
     },
     std::numeric_limits<float>::max()},
    {"two far settings alternating at every sample", 8000.0f, 1, 20000,
     [](std::mt19937&, int32_t n, float (&pins)[15]) {
         for (int band = 0; band < chainLength; ++band) {
             // Even samples ask for 14080 Hz, held to 3920 Hz at this rate, and odd ones for 13.75
             // Hz. The memory left by one design is thus read by a very different one at the next
             // sample.
             pins[3 * band] = n % 2 ? 0.0f : 1.0f;
             pins[3 * band + 1] = n % 2 ? 0.0f : 1.0f;
             pins[3 * band + 2] = n % 2 ? 2.4f : -2.4f;
         }
     },
     std::numeric_limits<float>::max()},
    {"every Cut swept over its whole range by a 300 Hz sine, narrow +24 dB peaks", 48000.0f, 1, 48000,
     [](std::mt19937&, int32_t n, float (&pins)[15]) {
         for (int band = 0; band < chainLength; ++band) {
             // One sweep takes 48000 / 300 = 160 samples, and adding the band number shifts each
             // band by one radian, so the bands do not move together.
             pins[3 * band] = 0.5f + 0.5f * float(std::sin(6.283185307179586 * 300.0 * n / 48000.0 + band));
             pins[3 * band + 1] = 0.0f;
             pins[3 * band + 2] = 2.4f;
         }
     },
     std::numeric_limits<float>::max()},
    {"low shelf at 20 Hz, +24 dB, slope 0.9 at 192 kHz, held", 192000.0f, 256, 1000000,
     [](std::mt19937&, int32_t, float (&pins)[15]) {
         std::fill(pins, pins + 15, 0.0f);
         pins[1] = 0.9f;
         pins[2] = 2.4f;
     },
     1000.0f},
};

TEST_F(Equalizer, HostileControlSequencesKeepTheOutputFinite)
{
    for (const HostileCase& c : hostileCases) {
        // A new instance and a new generator for each case keep its result independent of the
        // cases before it.
        auto eq = makeOpened(c.rate);
        ASSERT_NE(eq, nullptr);
        std::mt19937                          random(7);
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        float                                 pins[15];
        float                                 largest = 0.0f;
        for (int32_t n = 0; n < c.samples; n += c.callSize) {
            const int32_t offset = n % blockSize;
            c.controls(random, n, pins);
            // Just the one sample that the call reads is written. With calls of one sample, the
            // offset walks through 0 to 255 and starts over.
            for (int32_t pin = 1; pin <= 15; ++pin)
                eq->buffer(pin)[offset] = pins[pin - 1];
            for (int32_t i = offset; i < offset + c.callSize; ++i)
                eq->buffer(0)[i] = sample(random);
            eq->process(offset, c.callSize);
            for (int32_t i = offset; i < offset + c.callSize; ++i) {
                const float y = eq->buffer(outputPin)[i];
                ASSERT_TRUE(std::isfinite(y)) << c.what << ", sample " << n + i - offset;
                largest = std::max(largest, std::fabs(y));
            }
        }
        EXPECT_LE(largest, c.largestAllowed) << c.what;
    }
}

// Automation as patches send it, stepped every 64 samples and swept once per call, changes
// nothing against the plain model: the sections never run away, so none is ever cleared.
TEST_F(Equalizer, OrdinaryAutomationGivesTheModelsBitsOverManyCalls)
{
    for (float rate : {44100.0f, 192000.0f}) {
        auto eq = makeOpened(rate);
        ASSERT_NE(eq, nullptr);
        Model                                 model(rate);
        std::uniform_real_distribution<float> control(0.0f, 1.0f), sample(-0.5f, 0.5f);
        std::vector<float>                    expected(64);
        for (int32_t call = 0; call < 3000; ++call) {
            // Bands take turns at getting three new random settings. Band 2 is left out because
            // its Cut is the one being swept, so each fifth call changes nothing else.
            const int   band = call % chainLength;
            // Runs between 0.05 and 0.95, about 628 calls for a full turn.
            const float sweep = 0.5f + 0.45f * float(std::sin(call * 0.01));
            setPin(*eq, cutPin(2), sweep);
            model.setCut(2, sweep);
            if (band != 2) {
                // The draw from 0 to 1 is spread over -2.4 to 2.4, the full -24 to +24 dB.
                const float cut = control(random), shape = control(random), gain = 4.8f * control(random) - 2.4f;
                setPin(*eq, cutPin(band), cut), model.setCut(band, cut);
                setPin(*eq, shapePin(band), shape), model.setShape(band, shape);
                setPin(*eq, gainPin(band), gain), model.setGain(band, gain);
            }
            for (int32_t i = 0; i < 64; ++i)
                eq->buffer(0)[i] = sample(random);
            model.run(eq->buffer(0), expected.data(), 64);
            eq->process(0, 64);
            ASSERT_EQ(std::memcmp(eq->buffer(outputPin), expected.data(), sizeof(float) * 64), 0)
                << rate << " call " << call;
        }
    }
}

// A non-number reaching the sections stays in their state; the equalizer silences them at the
// next call, so finite input brings finite output back.
TEST_F(Equalizer, FiniteOutputReturnsOneCallAfterANonNumberInput)
{
    // An infinite input ends the same way as a non-number, since the recursion can subtract one
    // infinity from another.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        auto eq = makeOpened();
        ASSERT_NE(eq, nullptr);
        setPin(*eq, gainPin(2), 1.2f);
        setPin(*eq, 0, bad);
        eq->process(0, blockSize);
        setPin(*eq, 0, 0.25f);
        eq->process(0, blockSize);
        // The check begins at sample 0 of the second block, so the sections must be silenced
        // before that call processes its first sample and not at its end.
        for (int32_t i = 0; i < blockSize; ++i)
            ASSERT_TRUE(std::isfinite(eq->buffer(outputPin)[i])) << bad << ' ' << i;
    }
}

// Without a usable rate at open nothing can be designed (a rate below the lowest frequency, 20 Hz,
// leaves the bands no frequency); so too before the first open. Either way the equalizer passes its
// input through, whatever the controls say; opened later with a rate, it designs.
TEST_F(Equalizer, WithoutAUsableRateOrBeforeOpenTheInputPassesThrough)
{
    // Of these rates just the last can be designed for. 19.99 sits right below the 20 Hz bound, to
    // show on which side of it a rate is refused.
    const float rates[] = {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), 1e-30f, 0.5f, 19.99f, 44100.0f};
    for (const float rate : rates) {
        for (const bool opened : {true, false}) {
            modhost::InstanceOptions options;
            options.sampleRate = rate;
            options.blockSize = blockSize;
            auto eq = modhost::validate::ProbedInstance::create(library, options);
            if (opened)
                eq->open();
            for (int32_t pin = 1; pin <= 15; ++pin)
                setPin(*eq, pin, 0.1f * float(pin % 7) + 0.05f);
            std::uniform_real_distribution<float> sample(-0.5f, 0.5f);
            for (int32_t i = 0; i < blockSize; ++i)
                eq->buffer(0)[i] = sample(random);
            eq->process(0, blockSize);
            // Passing through means an exact copy here, without the rounding that designed
            // sections at 0 dB may leave.
            const bool passes = std::memcmp(eq->buffer(outputPin), eq->buffer(0), sizeof(float) * blockSize) == 0;
            EXPECT_EQ(passes, !(opened && rate == 44100.0f)) << rate << (opened ? " opened" : " not opened");
            if (!opened) {
                // The rate must be set before open, which is when the equalizer takes it. The
                // instance has already processed a block unopened, so this also shows that such a
                // call does not keep it from designing later.
                eq->dispatch(opcode(DispatcherOpcode::setSampleRate), 0, 0, nullptr, 44100.0f);
                eq->open();
                setPin(*eq, gainPin(2), 1.3f);
                eq->process(0, blockSize);
                EXPECT_NE(std::memcmp(eq->buffer(outputPin), eq->buffer(0), sizeof(float) * blockSize), 0) << rate;
            }
        }
    }
}
