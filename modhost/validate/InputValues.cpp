/*
 * Turns raw 64-bit draws from one engine into test inputs; every draw advances that engine, so an
 * added or reordered call changes what the same seed gives from there on.
 */
#include "modhost/validate/InputValues.h"

#include <cfloat>
#include <limits>

namespace modhost::validate {

namespace {

constexpr float finiteAwkward[] = {
    0.0f,
    -0.0f,
    1e30f,
    -1e30f,
    FLT_MIN,
    -FLT_MIN,
    std::numeric_limits<float>::denorm_min(),
    -std::numeric_limits<float>::denorm_min(),
    1e-40f,
    -1e-40f,
    1.0f,
    -1.0f,
    0.5f,
    1e-30f,
};

// value() picks with below(4), so a change in the number of entries here needs the same change
// there.
constexpr float nonFinite[] = {
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
};

}  // namespace

int32_t InputValues::below(int32_t n)
{
    return static_cast<int32_t>(engine() % static_cast<uint64_t>(n));
}

float InputValues::value(ValueRange range)
{
    constexpr int32_t awkwardCount = sizeof finiteAwkward / sizeof finiteAwkward[0];
    if (range == ValueRange::any && chance(10))
        return nonFinite[below(4)];
    // For ValueRange::any this applies to the 90% left after the non-finite draw, so about 40% of
    // all values come from the finite table.
    if (chance(45))
        return finiteAwkward[below(awkwardCount)];
    // 24 random bits spread over [-2, 2).
    return static_cast<float>(static_cast<int32_t>(engine() >> 40) - (1 << 23)) / static_cast<float>(1 << 22);
}

int16_t InputValues::choiceIndex(int32_t choices)
{
    if (!chance(20))
        return static_cast<int16_t>(below(choices < 1 ? 1 : choices));
    constexpr int16_t outside[] = {-1, -32768, 32767, 255};
    // Picks 0 to 3 take a fixed index; 4 takes the one just past the end, which for 3 choices is
    // index 3.
    const int32_t     pick = below(5);
    return pick == 4 ? static_cast<int16_t>(choices) : outside[pick];
}

}  // namespace modhost::validate
