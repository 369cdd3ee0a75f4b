// Texts from a patch as messages quote them: in double quotes, and cut short when long, so that a
// fault in a megabyte of text is still told on one short line.
#pragma once

#include <string>

namespace modhost {

// "text", or for a text of more than 80 bytes its first 60 and the length: "abc..." (10485760 bytes).
std::string quoted(const std::string& text);

// The text unchanged, or when longer than 80 bytes its first 60 and "...", as keys are named.
std::string shortened(const std::string& text);

}  // namespace modhost
