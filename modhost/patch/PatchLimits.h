// How much a patch may ask of the host: every limit is checked before anything is loaded or
// rendered, and named in the message when a patch passes it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace modhost {

// The patch file is read whole; a patch is a few kilobytes, dense automation a few megabytes.
constexpr size_t maxPatchFileBytes = 8u << 20;

constexpr double maxSeconds = 86400.0;  // one day

// The rates a patch and `modhost response --rate` run at: a WAVE file states its rate in whole Hz.
constexpr double minSampleRate = 1000.0;
constexpr double maxSampleRate = 768000.0;
inline constexpr char sampleRateRule[] = "the sample rate is a whole number of Hz from 1000 to 768000";

inline bool isSampleRate(double rate)
{
    return rate >= minSampleRate && rate <= maxSampleRate && rate == std::floor(rate);
}
constexpr size_t maxModules = 1024;

// Each module's pins and each output channel get buffers of block_size samples: their number
// times block_size is bounded, so that a patch cannot ask for gigabytes of buffers. 64 modules
// at the largest block (65536), 1024 at 4096.
constexpr int64_t maxBufferedSamples = int64_t{1} << 22;

// Automation times lie within the longest render, so that every time is a sample position far
// inside 64-bit arithmetic at any rate.
constexpr double maxAutomationSeconds = maxSeconds;

// A repeating automation list is laid out point by point over the render: 16 bytes a point.
constexpr size_t maxRepeatedPoints = size_t{1} << 22;

}  // namespace modhost
