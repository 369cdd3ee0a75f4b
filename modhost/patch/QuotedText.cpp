#include "modhost/patch/QuotedText.h"

namespace modhost {

namespace {

constexpr size_t longestQuoted = 80;
constexpr size_t excerpt = 60;

}  // namespace

std::string shortened(const std::string& text)
{
    if (text.size() <= longestQuoted)
        return text;
    // Cut at a character's start, so that the excerpt stays valid UTF-8.
    size_t cut = excerpt;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "...";
}

std::string quoted(const std::string& text)
{
    if (text.size() <= longestQuoted)
        return "\"" + text + "\"";
    return "\"" + shortened(text) + "\" (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace modhost
