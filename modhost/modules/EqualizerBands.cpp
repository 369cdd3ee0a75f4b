/*
 * Builds the band table from the equalizer module's own start-up values, scaled from pin units to
 * volts, and converts cut volts to Hz.
 */
#include "modhost/modules/EqualizerBands.h"

#include "bandstack/BiquadSection.h"
#include "bandstack/EqualizerModule.h"
#include "bandstack/ParameterMapping.h"
#include "host/PinDescription.h"

#include <algorithm>
#include <cmath>

namespace modhost {

namespace {

using bandstack::EqualizerModule;

// k picks the start-up entry, so it has to match the band's place in equalizerBands.
constexpr EqualizerBand band(int32_t k, const char* label, const char* cutPin, const char* shapePin,
                             const char* gainPin)
{
    return {label,
            cutPin,
            shapePin,
            gainPin,
            EqualizerModule::bandStartUp[k].frequencyPin * host::voltsPerSignalUnit,
            EqualizerModule::bandStartUp[k].shapePin * host::voltsPerSignalUnit};
}

}  // namespace

const std::array<EqualizerBand, bandstack::chainLength> equalizerBands = {
    band(0, "Low", "Low Cut", "Low Slope", "Low Gain"), band(1, "Mid-Lo", "Mid-Lo Cut", "Mid-Lo BW", "Mid-Lo Gain"),
    band(2, "Mid", "Mid Cut", "Mid BW", "Mid Gain"),    band(3, "Mid-Hi", "Mid-Hi Cut", "Mid-Hi BW", "Mid-Hi Gain"),
    band(4, "Hi", "Hi Cut", "Hi Slope", "Hi Gain"),
};

double cutFrequency(double volts)
{
    // 4 V gives 440 x 2^-1 = 220 Hz.
    return 440.0 * std::exp2(volts - 5.0);
}

double heldCutFrequency(double volts, double sampleRate)
{
    // std::clamp needs its low bound no higher than its high one, so sampleRate must be large
    // enough for the ratio to reach lowestFrequency.
    return std::clamp(cutFrequency(volts), static_cast<double>(bandstack::lowestFrequency),
                      bandstack::highestFrequencyRatio * sampleRate);
}

}  // namespace modhost
