/*
 * Cuts a text at its commas and keeps empty items: "a,,b" gives three, and a trailing comma adds
 * an empty last one.
 */
#include "modhost/lib/SplitList.h"

namespace modhost {

std::vector<std::string> splitList(const std::string& list)
{
    std::vector<std::string> items;
    size_t                   start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        items.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

}  // namespace modhost
