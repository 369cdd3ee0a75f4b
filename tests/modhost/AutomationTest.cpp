// An automation fills a block with exactly the values it answers sample by sample, wherever the
// block starts and however the points fall in it.
#include "modhost/patch/Automation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace modhost {
namespace {

TEST(Automation, FillMatchesValueAtBitForBit)
{
    const struct {
        const char*                    name;
        std::vector<Automation::Point> points;
    } cases[] = {
        {"none", {}},
        {"one point", {{40, 0.3}}},
        {"rises and falls", {{10, 0.0}, {50, 1.0}, {53, -0.25}, {200, 0.7}}},
        {"jump: two points at one time", {{0, 0.1}, {30, 0.2}, {30, -0.9}, {90, 0.4}}},
        {"three points at one time", {{20, 0.5}, {20, 0.1}, {20, 0.8}, {21, 0.0}}},
        {"adjacent samples", {{5, 1.0}, {6, 0.0}, {7, 1.0}, {8, 0.0}}},
        {"thirds that round", {{3, 0.1}, {6, 1.0 / 3.0}, {700, -2.0 / 3.0}}},
    };
    // Blocks that start before, inside and after the points, and blocks of one sample.
    const struct {
        int64_t first;
        int32_t count;
    } blocks[] = {{0, 256}, {0, 1}, {7, 16}, {19, 3}, {29, 2}, {45, 64}, {100, 256}, {650, 100}, {1000, 8}};

    for (const auto& c : cases)
        for (const Ramp ramp : {Ramp::step, Ramp::linear}) {
            const Automation automation(c.points, ramp);
            for (const auto& block : blocks) {
                std::vector<float> filled(static_cast<size_t>(block.count), -123.0f);
                automation.fill(block.first, block.count, filled.data());
                for (int32_t i = 0; i < block.count; ++i) {
                    const float expected = static_cast<float>(automation.valueAt(block.first + i));
                    ASSERT_EQ(std::memcmp(&filled[static_cast<size_t>(i)], &expected, sizeof expected), 0)
                        << c.name << (ramp == Ramp::step ? ", step" : ", linear") << ": sample " << block.first + i
                        << " is " << filled[static_cast<size_t>(i)] << ", valueAt " << expected;
                }
            }
        }
}

}  // namespace
}  // namespace modhost
