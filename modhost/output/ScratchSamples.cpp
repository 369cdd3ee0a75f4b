/*
 * Keeps raw floats in a uniquely named temporary file, written and read through one stream. The
 * order is open(), any number of append() calls, rewind(), then read() until it answers 0.
 */
#include "modhost/output/ScratchSamples.h"

#include "modhost/lib/Error.h"
#include "platform/FileSystem.h"
#include "platform/Interrupt.h"

#include <filesystem>
#include <system_error>

namespace modhost {

ScratchSamples::~ScratchSamples()
{
    // Closed before removal, as some systems refuse to remove an open file. The name is tested
    // separately because it may be set although fopen failed.
    if (file)
        std::fclose(file);
    if (!filePath.empty()) {
        platform::keepOnInterrupt(filePath);
        platform::removeFile(filePath);
    }
}

void ScratchSamples::open()
{
    std::error_code             failed;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(failed);
    if (failed)
        throw Error(ErrorKind::output, "no temporary folder for the normalize pass: " + failed.message());
    std::string why;
    filePath = platform::createUniqueFile((folder / "modhost-render-").string(), "", why);
    if (!filePath.empty()) {
        // Registered before the file is opened, so an interrupt in between still removes it.
        platform::removeOnInterrupt(filePath);
        file = std::fopen(filePath.c_str(), "w+b");
    }
    if (!file)
        throw Error(ErrorKind::output, "cannot make a file in " + folder.string() + " for the normalize pass" +
                                           (why.empty() ? "" : ": " + why));
}

void ScratchSamples::append(const float* samples, size_t count)
{
    if (std::fwrite(samples, sizeof(float), count, file) != count)
        throw Error(ErrorKind::output, "cannot write the normalize pass's scratch file " + filePath);
}

void ScratchSamples::rewind()
{
    // A stream open for both needs a flush or seek between writing and reading; the flush also
    // brings out write errors still held in the buffer.
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0)
        throw Error(ErrorKind::output, "cannot read back the normalize pass's scratch file " + filePath);
}

size_t ScratchSamples::read(float* samples, size_t count)
{
    return std::fread(samples, sizeof(float), count, file);
}

}  // namespace modhost
