/*
 * Paints in layers, each over the last: background, grid lines, then the response curve, which a
 * ResponseCurve built for this one call supplies column by column. The pixels and the surface
 * describing them are members, so a returned picture lasts until the next render, which overwrites
 * or reallocates them.
 */
#include "lv2/bandstack/InlineDisplay.h"

#include "lv2/bandstack/ResponseCurve.h"

#include <algorithm>
#include <cmath>

namespace lv2 {

namespace {

constexpr uint32_t background = 0xFF1C1E22u;
constexpr uint32_t gridColour = 0xFF3A3D44u;

}  // namespace

LV2_Inline_Display_Image_Surface* InlineDisplay::render(const std::array<float, 15>& pins, float sampleRate,
                                                        bool bypassed, uint32_t width, uint32_t maxHeight)
{
    // No room gives no picture: one larger than asked would overrun the host's.
    if (width == 0 || maxHeight == 0)
        return nullptr;
    const int32_t w = static_cast<int32_t>(width);
    // Half the width rounded up, within the host's limit: width 101 gives 51 rows, or 40 if
    // maxHeight is 40.
    const int32_t h = static_cast<int32_t>(std::max<uint32_t>(std::min(maxHeight, (width + 1) / 2), 1));
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), background);
    const auto at = [&](int32_t x, int32_t y) -> uint32_t& { return pixels[static_cast<size_t>(y * w + x)]; };

    // A column's frequency is that of its middle; a row's level likewise.
    const auto frequencyOf = [&](int32_t x) { return lowestHz * std::pow(highestHz / lowestHz, (x + 0.5) / w); };
    const auto rowOf = [&](double decibels) {
        // With 48 rows, +24 dB gives -0.5 and is clamped to row 0, 0 dB gives 23.5 and rounds to
        // row 24, and -24 dB gives 47.5, clamped to 47.
        const double row = (1.0 - decibels / topDecibels) * h / 2.0 - 0.5;
        return static_cast<int32_t>(std::lround(std::clamp(row, 0.0, h - 1.0)));
    };
    for (int32_t x = 0; x < w; ++x)
        at(x, rowOf(0.0)) = gridColour;
    for (double hz : {100.0, 1000.0, 10000.0}) {
        // The inverse of frequencyOf: at 300 pixels wide, 100 Hz falls on column 69.
        const auto x =
            static_cast<int32_t>(std::lround(std::log(hz / lowestHz) / std::log(highestHz / lowestHz) * w - 0.5));
        for (int32_t y = 0; y < h && x >= 0 && x < w; ++y)
            at(x, y) = gridColour;
    }

    // Each column's curve reaches to the previous column's level, so that steep parts stay joined.
    const ResponseCurve curve(pins, sampleRate);
    const uint32_t      colour = bypassed ? bypassedColour : curveColour;
    // Starts at the first column's own level, so that column gets a single pixel and no stray
    // stroke.
    int32_t             previous = rowOf(curve.decibelsAt(frequencyOf(0)));
    for (int32_t x = 0; x < w; ++x) {
        const int32_t row = rowOf(curve.decibelsAt(frequencyOf(x)));
        for (int32_t y = std::min(row, previous); y <= std::max(row, previous); ++y)
            at(x, y) = colour;
        previous = row;
    }

    surface.data = reinterpret_cast<unsigned char*>(pixels.data());
    surface.width = w;
    surface.height = h;
    surface.stride = w * static_cast<int32_t>(sizeof(uint32_t));
    return &surface;
}

}  // namespace lv2
