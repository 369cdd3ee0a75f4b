// Files a fuzz target writes the fuzzer's bytes into, for code that reads files by name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace fuzz {

// A fresh file named after `stem`, one per call and process, so that parallel jobs share none.
// libFuzzer ends the process without running exit handlers, so the file stays behind in TMPDIR
// (fuzz.sh points that into its build folder).
inline std::string makeScratchFile(const char* stem)
{
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir != nullptr ? dir : "/tmp") + "/" + stem + ".XXXXXX";
    const int   fd = mkstemp(&name[0]);
    if (fd < 0)
        std::abort();
    ::close(fd);
    return name;
}

// Replaces the file's contents with `size` bytes.
inline void writeScratchFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size != 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

}  // namespace fuzz
