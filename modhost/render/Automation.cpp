#include "modhost/render/Automation.h"

#include <algorithm>

namespace modhost {

Automation::Automation(std::vector<Point> points, Ramp ramp_) : table(std::move(points)), ramp(ramp_) {}

double Automation::valueAt(int64_t sample) const
{
    if (table.empty())
        return 0.0;
    // The first point later than `sample`; with equal times the later point wins, so a jump is
    // written as two points at one time.
    const auto next = std::upper_bound(table.begin(), table.end(), sample,
                                       [](int64_t s, const Point& p) { return s < p.sample; });
    if (next == table.begin())
        return table.front().value;
    const Point& before = *(next - 1);
    if (next == table.end() || ramp == Ramp::step)
        return before.value;
    const double fraction = static_cast<double>(sample - before.sample)
                          / static_cast<double>(next->sample - before.sample);
    return before.value + (next->value - before.value) * fraction;
}

void Automation::fill(int64_t first, int32_t count, float* out) const
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(valueAt(first + i));
}

}  // namespace modhost
