// A pin value that moves over time: points at sample positions, held or joined by straight lines.
#pragma once

#include "modhost/patch/Patch.h"

#include <cstdint>
#include <vector>

namespace modhost {

class Automation {
public:
    struct Point {
        int64_t sample;  // the point's time, rounded to the nearest sample
        double  value;   // in the pin's own unit (10 V is 1.0; a choice index)
    };

    Automation() = default;
    Automation(std::vector<Point> points, Ramp ramp);

    // The value at `sample`: the first point's before it, the last point's after the last one.
    double valueAt(int64_t sample) const;
    // Fills `count` values from `first`.
    void fill(int64_t first, int32_t count, float* out) const;

    // The points after sample 0, where the host tells the module of a change.
    const std::vector<Point>& points() const { return table; }
    bool hasPointAfter(int64_t sample) const { return !table.empty() && table.back().sample > sample; }

private:
    std::vector<Point> table;
    Ramp               ramp = Ramp::step;
};

}  // namespace modhost
