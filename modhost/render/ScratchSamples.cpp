/*
 * Keeps float samples in a temporary file between two passes. The order is open, append as often
 * as needed, rewind, then read until it runs short; the file lasts as long as the object.
 */
#include "modhost/render/ScratchSamples.h"

#include "modhost/lib/Error.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace modhost {

ScratchSamples::~ScratchSamples()
{
    // Closed before removal, because Windows does not delete a file that is still open through
    // fopen.
    if (file)
        std::fclose(file);
    if (!filePath.empty())
        std::remove(filePath.c_str());
}

void ScratchSamples::open()
{
    std::error_code failed;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(failed);
    if (failed)
        throw Error(ErrorKind::output, "no temporary folder for the normalize pass: " + failed.message());
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The attempt number changes the name each time a file of that name already exists, up to 100
    // tries.
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        const std::string name = "modhost-render-" + std::to_string(stamp % 1000000007) + "-" + std::to_string(attempt);
        filePath = (folder / name).string();
        if (!std::filesystem::exists(filePath, failed))
            file = std::fopen(filePath.c_str(), "w+b");
    }
    if (!file) {
        // An empty path stops the destructor from removing a file that was never opened here.
        filePath.clear();
        throw Error(ErrorKind::output, "cannot make a file in " + folder.string() + " for the normalize pass");
    }
}

void ScratchSamples::append(const float* samples, size_t count)
{
    if (std::fwrite(samples, sizeof(float), count, file) != count)
        throw Error(ErrorKind::output, "cannot write the normalize pass's scratch file " + filePath);
}

void ScratchSamples::rewind()
{
    // C requires a flush or a seek between writing and reading on the same stream.
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0)
        throw Error(ErrorKind::output, "cannot read back the normalize pass's scratch file " + filePath);
}

size_t ScratchSamples::read(float* samples, size_t count)
{
    // A count below the one asked for means the end of the samples or a read error.
    return std::fread(samples, sizeof(float), count, file);
}

}  // namespace modhost
