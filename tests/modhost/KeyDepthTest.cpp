// The scan for deep keys counts key parts only: dots in texts, comments, numbers and dates never
// make a valid patch look deep, and the line it names is the key's.
#include "modhost/patch/KeyDepth.h"

#include <gtest/gtest.h>

namespace modhost {
namespace {

TEST(KeyDepth, CountsKeyPartsOnly)
{
    const std::string dots(200, '.');
    const struct {
        std::string text;
        int         parts;
        int         line;
    } cases[] = {
        {"a = 1\n", 1, 1},
        {"x = 1\na.b.c = 2\n", 3, 2},
        {"[a.b]\n[[c.d.e.f]]\n", 4, 2},
        {"a . \"b.c\" . 'd' = 1\n", 3, 1},
        {"name = \"" + dots + "\"\n", 1, 1},
        {"file = '" + dots + "'\n# " + dots + "\nseconds = 1.5\n", 2, 3},
        {"text = \"\"\"\n" + dots + "\\\n" + dots + "\n\"\"\"\nk.l = 1\n", 2, 5},
        {"when = 1979-05-27T07:32:00.999\n", 2, 1},
        {"t = { x.y.z = 1 }\n", 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const DeepestKey deepest = deepestKey(c.text);
        EXPECT_EQ(deepest.parts, c.parts);
        EXPECT_EQ(deepest.line, c.line);
    }
}

}  // namespace
}  // namespace modhost
