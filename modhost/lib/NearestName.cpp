/*
 * Finds the listed name closest to a mistyped one and words it as a suggestion. didYouMean calls
 * nearestName, which scores each name with editDistance and keeps the best within a limit that
 * grows with length.
 */
#include "modhost/lib/NearestName.h"

#include <algorithm>
#include <cctype>

namespace modhost {

namespace {

char folded(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Insertions, deletions, substitutions and swaps of two neighbours, each one edit.
size_t editDistance(const std::string& a, const std::string& b)
{
    // d[i][j] is the cost of turning the first i letters of a into the first j of b. Row and
    // column 0 are plain insertions or deletions.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t substitution = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + substitution});
            // Swapped neighbours cost one edit instead of two substitutions: "Gian" is one away
            // from "Gain".
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) && folded(a[i - 2]) == folded(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::string nearestName(const std::string& typed, const std::vector<std::string>& names)
{
    // Texts of a hundred letters and more are no typos of a name.
    constexpr size_t longestTypo = 100;
    if (typed.size() > longestTypo)
        return "";
    std::string best;
    size_t      bestDistance = 0;
    for (const std::string& name : names) {
        if (name.size() > longestTypo)
            continue;
        const size_t distance = editDistance(typed, name);
        // Integer division: 5 letters allow 1 edit, 6 allow 2, 9 or more allow 3.
        const size_t allowed = std::clamp<size_t>(std::max(typed.size(), name.size()) / 3, 1, 3);
        // An empty best means nothing is found yet, so bestDistance doesn't count until then. On a
        // tie the earlier name stays.
        if (distance <= allowed && (best.empty() || distance < bestDistance)) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

std::string didYouMean(const std::string& typed, const std::vector<std::string>& names)
{
    const std::string nearest = nearestName(typed, names);
    return nearest.empty() ? "" : "; did you mean \"" + nearest + "\"?";
}

}  // namespace modhost
