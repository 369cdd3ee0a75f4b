// The picture bandstack shows in a host's mixer strip: the equalizer's response curve, its gain in
// dB (a straight scale from +24 dB at the top to -24 dB at the bottom, 0 dB in the middle) over
// frequency (a logarithmic scale from 20 Hz at the left to 20 kHz at the right), with lines at
// 0 dB and at 100 Hz, 1 kHz and 10 kHz. The curve is grey while the equalizer is bypassed.
#pragma once

#include "lv2/common/InlineDisplayAbi.h"

#include <array>
#include <cstdint>
#include <vector>

namespace lv2 {

class InlineDisplay {
public:
    static constexpr double   lowestHz = 20.0;
    static constexpr double   highestHz = 20000.0;
    static constexpr double   topDecibels = 24.0;  // the bottom is its negative
    static constexpr uint32_t curveColour = 0xFFE8A33Du;
    static constexpr uint32_t bypassedColour = 0xFF8A8A8Au;

    // Draws the curve of the fifteen control pins' values `pins` (the first for pin 1) at
    // `sampleRate`, `width` pixels wide and at most `maxHeight` high (half as high as wide, when
    // that fits); null when either is 0. Allocates: not for the audio thread.
    LV2_Inline_Display_Image_Surface* render(const std::array<float, 15>& pins, float sampleRate, bool bypassed,
                                             uint32_t width, uint32_t maxHeight);

private:
    std::vector<uint32_t>            pixels;
    LV2_Inline_Display_Image_Surface surface{};
};

}  // namespace lv2
