// How output samples are stored, and the conversion from float that every WAVE writer shares, so
// that both builds of the host write the same integers.
#pragma once

#include <cstdint>
#include <string>

namespace modhost {

enum class SampleFormat {
    pcm16,
    pcm24,
    float32,
};

// "pcm16", "pcm24", "float"; false for any other name.
bool        sampleFormatFromName(const std::string& name, SampleFormat& format);
const char* sampleFormatName(SampleFormat format);
uint32_t    bytesPerSample(SampleFormat format);  // 2, 3 or 4

// Full scale is 1.0; values beyond it are clipped, the rest rounded to the nearest integer.
int16_t quantize16(float sample);
int32_t quantize24(float sample);  // -8388608 to 8388607

// True when the format cannot hold `sample`: an integer format clips it; a float file keeps it,
// but beyond full scale, where a player clips it.
bool clips(float sample, SampleFormat format);

}  // namespace modhost
