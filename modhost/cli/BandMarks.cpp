/*
 * Works out where an equalizer's bands sit on the frequency axis. bandMarks goes through the table
 * of bands, reads each one's gain and cut from the constant feeds through voltsOf, and turns the
 * cut into hertz. A band whose gain or cut comes from anything but a constant gets no mark.
 */
#include "modhost/cli/BandMarks.h"

#include <algorithm>
#include <cmath>

namespace modhost {

namespace {

struct Band {
    const char* moduleId;
    const char* label;
    const char* cutPin;
    const char* gainPin;
};

constexpr Band bands[] = {
    {"B-Bandrill5", "Low", "Low Cut", "Low Gain"}, {"B-Bandrill5", "Mid-Lo", "Mid-Lo Cut", "Mid-Lo Gain"},
    {"B-Bandrill5", "Mid", "Mid Cut", "Mid Gain"}, {"B-Bandrill5", "Mid-Hi", "Mid-Hi Cut", "Mid-Hi Gain"},
    {"B-Bandrill5", "Hi", "Hi Cut", "Hi Gain"},
};

// A constant input's volts; NaN for any other feed.
double voltsOf(const Instance& instance, const std::vector<PinFeed>& feeds, const char* pinName)
{
    const int32_t pin = instance.findPin(pinName, host::pinInput);
    // A feed holds a tenth of the pin's volts: 0.5 comes back as 5 V.
    for (const PinFeed& feed : feeds)
        if (feed.pin == pin && feed.kind == PinFeed::Kind::constant)
            return static_cast<double>(feed.constant) * 10.0;
    return std::nan("");
}

}  // namespace

std::vector<ResponseMark> bandMarks(const std::string& moduleId, const Instance& instance,
                                    const std::vector<PinFeed>& feeds, double sampleRate)
{
    std::vector<ResponseMark> marks;
    for (const Band& band : bands) {
        if (moduleId != band.moduleId)
            continue;
        const double gain = voltsOf(instance, feeds, band.gainPin);
        const double cut = voltsOf(instance, feeds, band.cutPin);
        if (std::isnan(gain) || gain == 0.0 || std::isnan(cut))
            continue;
        // A cut of 6 V gives 440 * 2 = 880 Hz. At a rate of 48000 Hz a cut of 12 V would give
        // 56320 Hz and is held at 23520 Hz.
        const double hz = std::clamp(440.0 * std::exp2(cut - 5.0), 20.0, 0.49 * sampleRate);
        marks.push_back(ResponseMark{band.label, hz});
    }
    return marks;
}

}  // namespace modhost
