/*
 * Formats a double with %g into a buffer ample for its longest text.
 */
#include "modhost/lib/NumberText.h"

#include <cstdio>

namespace modhost {

std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace modhost
