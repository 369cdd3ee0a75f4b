#include "modhost/patch/KeyDepth.h"

namespace modhost {

namespace {

bool barePart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

DeepestKey deepestKey(const std::string& text)
{
    DeepestKey deepest;
    int        line = 1;
    int        parts = 1;  // of the run being read
    const auto endRun = [&] {
        if (parts > deepest.parts)
            deepest = {parts, line};
        parts = 1;
    };
    // Moves past a string opened by `quote` at `i`, counting its lines; basic strings take escapes.
    const auto skipString = [&](size_t i, char quote) {
        const bool   multiline = text.compare(i, 3, std::string(3, quote)) == 0;
        const size_t width = multiline ? 3 : 1;
        for (size_t j = i + width; j < text.size(); ++j) {
            if (text[j] == '\n') {
                if (!multiline)
                    return j;  // an unclosed string: the reader reports it
                ++line;
            } else if (quote == '"' && text[j] == '\\') {
                ++j;
                if (j < text.size() && text[j] == '\n')
                    ++line;  // a line-ending backslash of a multi-line string
            } else if (text[j] == quote && text.compare(j, width, std::string(width, quote)) == 0) {
                return j + width;
            }
        }
        return text.size();
    };
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = skipString(i, c);
            continue;
        }
        if (c == '.') {
            ++parts;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n')
                ++i;
            continue;
        } else if (c == '\n') {
            endRun();
            ++line;
        } else if (!barePart(c) && c != ' ' && c != '\t') {
            endRun();
        }
        ++i;
    }
    endRun();
    return deepest;
}

}  // namespace modhost
