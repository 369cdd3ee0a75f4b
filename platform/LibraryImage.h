// What can be told of a library file before the system's loader maps it: whether it is a whole
// library of this machine's kind. The loader maps a file cut short and dies on the missing pages,
// and it answers a library for another machine with a reason that misleads.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Why the regular file `path` is no library this program can load, in words that follow the path
// in a message ("is cut short: ...", "is a library for 64-bit ARM, not for this x86-64 program",
// "is a program, not a library"), or empty when its headers describe a whole library of this
// machine's kind. The library's own code is not looked at.
std::string libraryImageFault(const std::string& path);

// The words for a file of `size` bytes whose headers describe `described`.
inline std::string cutShortWords(uint64_t size, uint64_t described)
{
    return "is cut short: it holds " + std::to_string(size) + " bytes and its headers describe " +
           std::to_string(described) + " (an interrupted copy?)";
}

}  // namespace platform
