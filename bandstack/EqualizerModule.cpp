#include "bandstack/EqualizerModule.h"

#include "bandstack/ParameterMapping.h"
#include "bandstack/SectionChainSse2.h"

#include <limits>

namespace bandstack {
namespace {

const char moduleId[] = "B-Bandrill5";
const char moduleName[] = "Brimmelgast Bandrill 5";
const char aboutText[] =
    "Copyright (c) 2026 The tapedeck and bandstack authors\n"
    "Version 0.90\n"
    "https://tapedeck-bandstack.example.org/";

const char gainRange[] = "24,-24,24,-24";

struct PinRow {
    const char* name;
    int32_t     direction;
    const char* defaultText;  // null: not written
    const char* extraText;    // null: not written
};

// Defaults are in volts: 4 V is 220 Hz, 3 V a slope of 0.3 or 1.2 octaves, 0 V is 0 dB.
const PinRow pinRows[EqualizerModule::pinCount] = {
    {"Input", host::pinInput, "0", nullptr},          // 0
    {"Low Cut", host::pinInput, "4", nullptr},        // 1
    {"Low Slope", host::pinInput, "3", nullptr},      // 2
    {"Low Gain", host::pinInput, "0", gainRange},     // 3
    {"Mid-Lo Cut", host::pinInput, "4", nullptr},     // 4
    {"Mid-Lo BW", host::pinInput, "3", nullptr},      // 5
    {"Mid-Lo Gain", host::pinInput, "0", gainRange},  // 6
    {"Mid Cut", host::pinInput, "4", nullptr},        // 7
    {"Mid BW", host::pinInput, "3", nullptr},         // 8
    {"Mid Gain", host::pinInput, "0", gainRange},     // 9
    {"Mid-Hi Cut", host::pinInput, "4", nullptr},     // 10
    {"Mid-Hi BW", host::pinInput, "3", nullptr},      // 11
    {"Mid-Hi Gain", host::pinInput, "0", gainRange},  // 12
    {"Hi Cut", host::pinInput, "4", nullptr},         // 13
    {"Hi Slope", host::pinInput, "3", nullptr},       // 14
    {"Hi Gain", host::pinInput, "0", gainRange},      // 15
    {"Output", host::pinOutput, nullptr, nullptr},    // 16
};

using Design = void (*)(BiquadSection&, float frequency, float gainDb, float shape, float sampleRate);
using ShapeMapping = float (*)(float value);

struct Band {
    int32_t      frequencyPin;  // the shape and gain pins follow it
    ShapeMapping shapeMapping;
    Design       design;
};

// A rate the bands can be designed at: below the lowest frequency the range of frequencies is
// empty and the designs give non-numbers; 0, negative, infinite and not-a-number rates neither.
bool usableRate(float sampleRate)
{
    return sampleRate >= lowestFrequency && sampleRate <= std::numeric_limits<float>::max();
}

// Low shelf, three peaks, high shelf, in the order the signal passes them.
const Band bands[chainLength] = {
    {1, pinToSlope, designLowShelf},    // low shelf
    {4, pinToBandwidth, designPeak},    // mid-lo peak
    {7, pinToBandwidth, designPeak},    // mid peak
    {10, pinToBandwidth, designPeak},   // mid-hi peak
    {13, pinToSlope, designHighShelf},  // high shelf
};

// A float comparison on purpose: a not-a-number pin value compares equal, so it is never applied,
// and −0.0 equals 0.0.
bool differs(float value, float remembered)
{
    return value < remembered || value > remembered;
}

}  // namespace

EqualizerModule::EqualizerModule(host::HostCallback hostCallback)
    : EntryModuleBase(hostCallback), pinBuffer{}, sections{}, settings{}, lastPinValues{}, designSampleRate(0.0f)
{
    // A host may process before it opens: the sections then pass the input through.
    for (BiquadSection& section : sections)
        setPassThrough(section);
    setProcessRoutine(&EqualizerModule::processAudio);
}

int32_t EqualizerModule::onPlugStateChange(Plug*) noexcept
{
    Plug* const output = plugAt(outputPin);
    if (output == nullptr)
        return 0;
    int32_t status = plugAt(0)->getStatus();
    for (int32_t pin = 1; pin < outputPin; ++pin) {
        if (plugAt(pin)->getStatus() >= status)
            status = plugAt(pin)->getStatus();
    }
    return output->reportStatus(getSampleClock(), status);
}

// Every band is designed here from its initial settings (0 dB, so it passes its input through up
// to float rounding): a band whose pins all read 0.0 at first is never designed by processAudio,
// and its section must not run on unset coefficients. Without a usable rate it passes the input
// through exactly.
void EqualizerModule::open() noexcept
{
    EntryModuleBase::open();
    designSampleRate = getSampleRate();
    for (int32_t k = 0; k < chainLength; ++k) {
        clearState(sections[k]);
        setPassThrough(sections[k]);
        settings[k].frequency = pinToFrequency(bandStartUp[k].frequencyPin, designSampleRate);
        settings[k].shape = bands[k].shapeMapping(bandStartUp[k].shapePin);
        settings[k].gainDb = 0.0f;
        lastPinValues[k] = {0.0f, 0.0f, 0.0f};
        designBand(k);
    }
}

bool EqualizerModule::getModuleInfo(host::ModuleProperties* properties) noexcept
{
    if (properties == nullptr)
        return false;
    properties->id = moduleId;
    properties->name = moduleName;
    properties->about = aboutText;
    return true;
}

bool EqualizerModule::getPinProperties(int32_t index, host::PinDescription* description) noexcept
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(pinCount) || description == nullptr)
        return false;
    const PinRow& row = pinRows[index];
    description->variable = &pinBuffer[index];
    description->direction = row.direction;
    description->datatype = host::datatypeSignal;
    description->name = row.name;
    if (row.defaultText != nullptr)
        description->defaultText = row.defaultText;
    if (row.extraText != nullptr)
        description->extraText = row.extraText;
    return true;
}

// An empty call has no sample at bufferOffset to read the controls from: it does nothing. A section
// that ran away in an earlier call starts this one silenced, so non-numbers and overflow never
// outlive the call that made them; the check is per call, not per sample.
void EqualizerModule::processAudio(int32_t bufferOffset, int32_t sampleCount) noexcept
{
    const float* const input = pinBuffer[inputPin];
    float* const       output = pinBuffer[outputPin];
    if (sampleCount <= 0 || input == nullptr || output == nullptr)
        return;
    updateBands(bufferOffset);
    for (BiquadSection& section : sections) {
        if (hasRunAway(section))
            clearState(section);
    }
    runChainSse2(sections, input + bufferOffset, output + bufferOffset, sampleCount);
}

// Each control pin is read at the call's first sample; a band is designed at most once, after all
// three of its pins were looked at.
void EqualizerModule::updateBands(int32_t bufferOffset)
{
    for (int32_t k = 0; k < chainLength; ++k) {
        const Band&        band = bands[k];
        BandSettings&      setting = settings[k];
        BandPinValues&     last = lastPinValues[k];
        const float* const frequencyPin = pinBuffer[band.frequencyPin];
        const float* const shapePin = pinBuffer[band.frequencyPin + 1];
        const float* const gainPin = pinBuffer[band.frequencyPin + 2];
        bool               changed = false;
        if (frequencyPin != nullptr && differs(frequencyPin[bufferOffset], last.frequencyPin)) {
            last.frequencyPin = frequencyPin[bufferOffset];
            setting.frequency = pinToFrequency(last.frequencyPin, designSampleRate);
            changed = true;
        }
        if (shapePin != nullptr && differs(shapePin[bufferOffset], last.shapePin)) {
            last.shapePin = shapePin[bufferOffset];
            setting.shape = band.shapeMapping(last.shapePin);
            changed = true;
        }
        if (gainPin != nullptr && differs(gainPin[bufferOffset], last.gainPin)) {
            last.gainPin = gainPin[bufferOffset];
            setting.gainDb = pinToGain(last.gainPin);
            changed = true;
        }
        if (changed)
            designBand(k);
    }
}

BiquadSection EqualizerModule::designedBand(int32_t k, float frequencyPin, float shapePin, float gainPin,
                                            float sampleRate) noexcept
{
    BiquadSection section{};
    setPassThrough(section);
    if (usableRate(sampleRate))
        bands[k].design(section, pinToFrequency(frequencyPin, sampleRate), pinToGain(gainPin),
                        bands[k].shapeMapping(shapePin), sampleRate);
    return section;
}

// Without a usable rate (none yet, or below 20 Hz, negative or not a number at open) every
// frequency would be a non-number: the bands stay as they are, passing the input through, until an
// open with a rate.
void EqualizerModule::designBand(int32_t k)
{
    if (!usableRate(designSampleRate))
        return;
    bands[k].design(sections[k], settings[k].frequency, settings[k].gainDb, settings[k].shape, designSampleRate);
}

}  // namespace bandstack
