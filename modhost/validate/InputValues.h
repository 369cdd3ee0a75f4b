// The random inputs a validator feeds a module: pin values with the awkward ones well
// represented, enumeration indices, statuses and event times. Built on the raw bits of one
// generator, so a seed gives the same inputs on every platform.
#pragma once

#include <cstdint>
#include <random>

namespace modhost::validate {

enum class ValueRange {
    finite,  // includes 0, -0, +-1e30 and subnormals
    any,     // adds NaN and the infinities
};

class InputValues {
public:
    explicit InputValues(uint64_t seed) : engine(seed) {}

    // 0 to n - 1; n must be positive.
    int32_t below(int32_t n);
    bool    chance(int32_t percent) { return below(100) < percent; }

    // A pin value: about half from the awkward values, the rest spread over -2 to 2 (-20 V to
    // 20 V, beyond every pin's range).
    float value(ValueRange range);
    // An index for a choice list of `choices` entries; one in five lies outside it (negative,
    // just past the end, or far away).
    int16_t choiceIndex(int32_t choices);
    // A pin status 0, 1 or 2.
    int32_t status() { return below(3); }

private:
    std::mt19937_64 engine;
};

}  // namespace modhost::validate
