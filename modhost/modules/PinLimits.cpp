#include "modhost/modules/PinLimits.h"

#include "bandstack/BiquadSection.h"
#include "host/PinDescription.h"
#include "modhost/lib/NumberText.h"
#include "modhost/modules/EqualizerBands.h"
#include "modhost/modules/ModuleIds.h"

#include <cmath>
#include <limits>

namespace modhost {

namespace {

// The equalizer's gains: 1 V per dB, held to ±24 dB.
constexpr double equalizerGainLimitDb = 24.0;
// Its shapes are held from this value up (in volts); below, the band is at its gentlest or narrowest.
constexpr double equalizerShapeLowestVolts = 0.001;

std::string equalizer(const std::string& pinName, double volts, double sampleRate)
{
    for (const EqualizerBand& band : equalizerBands) {
        if (pinName == band.gainPin && !(std::fabs(volts) <= equalizerGainLimitDb))
            return std::string("the equalizer holds it at ") + (volts > 0 ? "+24 dB" : "-24 dB");
        // Below 20 Hz a band is held at 20 Hz, as good as inaudible, and a cut pin near 0 V is the
        // usual way round the equalizer's start-up value: only the top of the range is told.
        if (pinName == band.cutPin && cutFrequency(volts) > heldCutFrequency(volts, sampleRate))
            return "the equalizer holds the band at " + numberText(heldCutFrequency(volts, sampleRate)) + " Hz, " +
                   numberText(bandstack::highestFrequencyRatio) + " of the sample rate";
        if (pinName == band.shapePin && volts < 0.0)
            return "the equalizer holds it at " + numberText(equalizerShapeLowestVolts) + " V, the band's " +
                   (band.shapePin[std::string(band.shapePin).size() - 1] == 'W' ? "narrowest" : "gentlest");
    }
    return "";
}

// The player reads Pitch through its table from -10 V to just under +10 V; outside it (and for a
// non-number) it keeps the speed it had.
std::string player(const std::string& pinName, float pinValue)
{
    if (pinName == "Pitch") {
        const float x = static_cast<float>((pinValue + 1.0) * 256.0);
        if (!(x > -1.0f && x < 512.0f))
            return "the player leaves its speed as it was (at the start, the file's own speed): Pitch works from "
                   "-10 V to just under +10 V";
    }
    if (pinName == "Gate" && std::isinf(pinValue))
        return "the player takes it as on";
    return "";
}

}  // namespace

std::string outOfRange(const std::string& moduleId, const std::string& pinName, float pinValue, double sampleRate)
{
    const double volts = static_cast<double>(pinValue) * host::voltsPerSignalUnit;
    std::string  what = moduleId == equalizerId ? equalizer(pinName, volts, sampleRate)
                        : moduleId == playerId  ? player(pinName, pinValue)
                                                : std::string();
    if (std::isinf(pinValue)) {
        const std::string reads = "a pin holds at most " +
                                  numberText(std::numeric_limits<float>::max() * host::voltsPerSignalUnit) +
                                  " V, so the module reads it as infinite";
        return what.empty() ? reads : reads + ": " + what;
    }
    return what;
}

}  // namespace modhost
