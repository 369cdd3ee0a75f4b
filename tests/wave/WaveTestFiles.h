// The reader's byte fixtures, built with the shared WAVE byte builder and written to the test's
// own folder.
#pragma once

#include "modhost/output/WaveBytes.h"

#include <cstdio>
#include <string>

namespace wavetest {

// Writes `bytes` to a file of the test folder and answers its path.
inline std::string writeFile(const std::string& name, const modhost::wavebytes::Bytes& bytes)
{
    const std::string path = std::string(WAVE_TEST_DIR) + "/" + name;
    FILE*             file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return path;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

}  // namespace wavetest
