// Files held in memory behind the file functions of platform/File.h, with a log of every
// positioning and read. Linked into a test in place of the system's file functions: the test's
// own definitions satisfy every reference, so the platform library's are never pulled in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace memoryfiles {

struct Call {
    enum Kind { seek, read } kind;
    int64_t  position;  // seek: the byte offset asked for; read: the offset the read started at
    uint32_t bytes;     // read: bytes asked for
};

void                      add(const std::string& name, std::vector<uint8_t> bytes);
std::vector<Call>&        log();
std::vector<std::string>& opened();  // every name an open was asked for

}  // namespace memoryfiles
