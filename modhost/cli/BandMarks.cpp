/*
 * Turns the equalizer's gain and cut feeds into marks for the response plot. Each band's pins are
 * looked up by name and read as volts, and a band with a steady, nonzero gain and a steady cut
 * yields one mark. Other modules yield an empty list.
 */
#include "modhost/cli/BandMarks.h"

#include "host/PinDescription.h"
#include "modhost/modules/EqualizerBands.h"
#include "modhost/modules/ModuleIds.h"

#include <cmath>

namespace modhost {

namespace {

// A constant input's volts; NaN for any other feed.
double voltsOf(const Instance& instance, const std::vector<PinFeed>& feeds, const char* pinName)
{
    const int32_t pin = instance.findPin(pinName, host::pinInput);
    for (const PinFeed& feed : feeds)
        if (feed.pin == pin && feed.kind == PinFeed::Kind::constant)
            return static_cast<double>(feed.constant) * host::voltsPerSignalUnit;
    return std::nan("");
}

}  // namespace

std::vector<ResponseMark> bandMarks(const std::string& moduleId, const Instance& instance,
                                    const std::vector<PinFeed>& feeds, double sampleRate)
{
    std::vector<ResponseMark> marks;
    if (moduleId != equalizerId)
        return marks;
    for (const EqualizerBand& band : equalizerBands) {
        const double gain = voltsOf(instance, feeds, band.gainPin);
        const double cut = voltsOf(instance, feeds, band.cutPin);
        // NaN marks a pin with no constant feed, so a band whose gain or cut is automated gets no
        // mark: it has no single frequency to show.
        if (std::isnan(gain) || gain == 0.0 || std::isnan(cut))
            continue;
        marks.push_back(ResponseMark{band.label, heldCutFrequency(cut, sampleRate)});
    }
    return marks;
}

}  // namespace modhost
