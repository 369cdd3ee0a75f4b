// The deepest dotted key or table header of a patch's text, found by a scan that costs one pass
// and no stack: the TOML reader builds a table per key part recursively, so a key of 200,000
// parts would overflow the stack before any message.
#pragma once

#include <string>

namespace modhost {

struct DeepestKey {
    int parts = 0;  // the most parts of one key ("a.b.c" has 3)
    int line = 0;   // the line it is on, from 1
};

// Counts the parts of every run of dotted key parts outside strings and comments. A quoted part
// ("a"."b") counts as one; numbers and dates hold at most one dot, so they never pass a limit
// that a key could.
DeepestKey deepestKey(const std::string& text);

}  // namespace modhost
