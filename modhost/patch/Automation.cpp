#include "modhost/patch/Automation.h"

#include <algorithm>

namespace modhost {

Automation::Automation(std::vector<Point> points, Ramp ramp_) : table(std::move(points)), ramp(ramp_) {}

double Automation::valueAt(int64_t sample) const
{
    if (table.empty())
        return 0.0;
    // The first point later than `sample`; with equal times the later point wins, so a jump is
    // written as two points at one time.
    const auto next =
        std::upper_bound(table.begin(), table.end(), sample, [](int64_t s, const Point& p) { return s < p.sample; });
    if (next == table.begin())
        return table.front().value;
    const Point& before = *(next - 1);
    if (next == table.end() || ramp == Ramp::step)
        return before.value;
    const double fraction =
        static_cast<double>(sample - before.sample) / static_cast<double>(next->sample - before.sample);
    return before.value + (next->value - before.value) * fraction;
}

void Automation::fill(int64_t first, int32_t count, float* out) const
{
    if (table.empty()) {
        std::fill(out, out + count, 0.0f);
        return;
    }
    // Segment by segment, each sample computed as valueAt computes it: the same bits, without a
    // search per sample.
    auto next =
        std::upper_bound(table.begin(), table.end(), first, [](int64_t s, const Point& p) { return s < p.sample; });
    const int64_t end = first + count;
    int64_t       sample = first;
    while (sample < end) {
        const int64_t until = next == table.end() ? end : std::min(next->sample, end);
        float* const  segment = out + (sample - first);
        if (next == table.begin() || next == table.end() || ramp == Ramp::step) {
            const double held = next == table.begin() ? table.front().value : (next - 1)->value;
            std::fill(segment, segment + (until - sample), static_cast<float>(held));
        } else {
            const Point& before = *(next - 1);
            for (int64_t s = sample; s < until; ++s) {
                const double fraction =
                    static_cast<double>(s - before.sample) / static_cast<double>(next->sample - before.sample);
                segment[s - sample] = static_cast<float>(before.value + (next->value - before.value) * fraction);
            }
        }
        sample = until;
        // Past every point at this sample: with equal times the later point wins.
        while (next != table.end() && next->sample <= sample)
            ++next;
    }
}

}  // namespace modhost
