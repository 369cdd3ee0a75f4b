// A render's samples kept between the two passes of a normalized render: written once as floats
// to a file of the system's temporary folder, read back once, and removed with the object.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace modhost {

class ScratchSamples {
public:
    ScratchSamples() = default;
    ~ScratchSamples();
    ScratchSamples(const ScratchSamples&) = delete;
    ScratchSamples& operator=(const ScratchSamples&) = delete;

    // Each throws Error (output) when the file cannot be made, written or read.
    void open();
    void append(const float* samples, size_t count);
    // From the start again, for reading.
    void rewind();
    // Up to `count` samples; answers how many were read.
    size_t read(float* samples, size_t count);

    const std::string& path() const { return filePath; }

private:
    std::FILE*  file = nullptr;
    std::string filePath;
};

}  // namespace modhost
