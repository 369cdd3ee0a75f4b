/*
 * Designs the sections once, in the constructor, so that decibelsAt only evaluates them and can be
 * called for every column of a picture.
 */
#include "lv2/bandstack/ResponseCurve.h"

#include "bandstack/EqualizerModule.h"

#include <cmath>
#include <complex>

namespace lv2 {

ResponseCurve::ResponseCurve(const std::array<float, 15>& pins, float sampleRate) : rate(sampleRate)
{
    for (int32_t band = 0; band < bandCount; ++band) {
        // Three pins a band, from index 0 for pin 1: band 1 reads indices 3 to 5, which are pins 4
        // to 6.
        const float* const bandPins = &pins[static_cast<size_t>(3 * band)];
        sections[static_cast<size_t>(band)] =
            bandstack::EqualizerModule::designedBand(band, bandPins[0], bandPins[1], bandPins[2], sampleRate);
    }
}

// |H(e^jw)| of each section, (nb0 + nb1 z^-1 + nb2 z^-2) / (1 + na1 z^-1 + na2 z^-2), in dB.
double ResponseCurve::decibelsAt(double hz) const
{
    // z^-1 on the unit circle at this frequency; at a quarter of the rate it is -j.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    double                     decibels = 0.0;
    for (const bandstack::BiquadSection& s : sections) {
        const std::complex<double> numerator = double(s.nb0) + double(s.nb1) * z1 + double(s.nb2) * z2;
        const std::complex<double> denominator = 1.0 + double(s.na1) * z1 + double(s.na2) * z2;
        // Gains in series multiply, so their decibels add.
        decibels += 20.0 * std::log10(std::abs(numerator) / std::abs(denominator));
    }
    return decibels;
}

}  // namespace lv2
