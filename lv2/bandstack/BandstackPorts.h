// The ports of both bandstack plug-ins. Ports 0 to 16 are the equalizer's pins of the same number
// (the first channel's audio and the fifteen controls); the bypass and the bands' switches follow,
// and the stereo plug-in's second channel comes last.
#pragma once

#include "lv2/bandstack/EqualizerHost.h"

#include <cstdint>

namespace lv2 {

enum BandstackPort : uint32_t {
    firstInput = EqualizerHost::Equalizer::inputPin,
    firstOutput = EqualizerHost::Equalizer::outputPin,
    enabledPort = 17,   // lv2:enabled: 0 bypasses the equalizer
    firstBandOn = 18,   // one switch a band, low shelf first: off sets its gain pin to 0 dB
    secondInput = 23,   // stereo only
    secondOutput = 24,  // stereo only
};

constexpr int32_t  bandCount = 5;
constexpr uint32_t monoPortCount = 23;
constexpr uint32_t stereoPortCount = 25;

// The gain pin of band `band` (0 to 4): each band's frequency, shape and gain pins in that order.
constexpr int32_t gainPinOf(int32_t band)
{
    return EqualizerHost::Equalizer::firstControlPin + 3 * band + 2;
}

}  // namespace lv2
