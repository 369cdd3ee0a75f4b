/*
 * Converts float samples to integers and tells which ones a format cannot hold. quantize() and
 * outside() both start from the value scaledTo() rounds, so for integer formats clips() agrees
 * with what the conversion really clamps.
 */
#include "modhost/output/SampleFormat.h"

#include <algorithm>
#include <cmath>

namespace modhost {

namespace {

double scaledTo(float sample, double fullScale)
{
    return std::nearbyint(static_cast<double>(sample) * fullScale);
}

int32_t quantize(float sample, double fullScale)
{
    // NaN would pass through the clamp, and converting it to an integer is undefined.
    if (std::isnan(sample))
        return 0;
    // Clamped while still a double, so the cast stays in range. The range is uneven: in 16 bits
    // -1.0 gives -32768, but 1.0 gives 32767.
    return static_cast<int32_t>(std::clamp(scaledTo(sample, fullScale), -fullScale, fullScale - 1.0));
}

bool outside(float sample, double fullScale)
{
    const double scaled = scaledTo(sample, fullScale);
    // Judged after rounding: in 16 bits 0.99999 scales to about 32767.67, rounds to 32768 and is
    // outside.
    return scaled < -fullScale || scaled > fullScale - 1.0;
}

}  // namespace

bool sampleFormatFromName(const std::string& name, SampleFormat& format)
{
    if (name == "pcm16")
        format = SampleFormat::pcm16;
    else if (name == "pcm24")
        format = SampleFormat::pcm24;
    else if (name == "float")
        format = SampleFormat::float32;
    else
        return false;
    return true;
}

const char* sampleFormatName(SampleFormat format)
{
    switch (format) {
    case SampleFormat::pcm16:
        return "pcm16";
    case SampleFormat::pcm24:
        return "pcm24";
    case SampleFormat::float32:
        return "float";
    }
    return "";
}

uint32_t bytesPerSample(SampleFormat format)
{
    return format == SampleFormat::pcm16 ? 2 : format == SampleFormat::pcm24 ? 3 : 4;
}

int16_t quantize16(float sample)
{
    return static_cast<int16_t>(quantize(sample, 32768.0));
}

int32_t quantize24(float sample)
{
    return quantize(sample, 8388608.0);
}

bool clips(float sample, SampleFormat format)
{
    switch (format) {
    case SampleFormat::pcm16:
        return outside(sample, 32768.0);
    case SampleFormat::pcm24:
        return outside(sample, 8388608.0);
    case SampleFormat::float32:
        return std::fabs(sample) > 1.0f;
    }
    return false;
}

}  // namespace modhost
