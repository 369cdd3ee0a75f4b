/*
 * Builds WAVE files for tests and predicts what the player makes of their samples. A WaveContent,
 * often from rampWave, goes through waveBytes to become the bytes of a file, which TempWave can
 * put on disk. The expected samples and gains all pass through towardZero, so they can be compared
 * with the player's output bit for bit.
 */
#include "WaveFixture.h"

#include "modhost/output/WaveBytes.h"

#include <cmath>
#include <cstdio>

namespace playertest {

std::vector<uint8_t> waveBytes(const WaveContent& wave)
{
    using namespace modhost::wavebytes;
    const Format format{formatPcm, static_cast<uint16_t>(wave.channels), static_cast<uint32_t>(wave.sampleRate),
                        static_cast<uint16_t>(wave.bits)};
    Bytes        samples;
    for (size_t n = 0; n < wave.left.size(); ++n) {
        put(samples, static_cast<uint32_t>(wave.left[n]), wave.bits / 8);
        if (wave.channels == 2)
            put(samples, static_cast<uint32_t>(wave.right[n]), wave.bits / 8);
    }
    // Only the declared size grows, no frames are added: 3000 stereo 16-bit frames with 500 extra
    // declare 12000 + 2000 bytes.
    const uint32_t claimed =
        static_cast<uint32_t>(samples.size()) + static_cast<uint32_t>(wave.claimedExtraFrames) * alignOf(format);
    return riff({fmt(format), chunkDeclaring("data", claimed, samples),
                 wave.withLoop ? chunk("smpl", samplerBody(1, wave.loopStart, wave.loopEnd)) : Bytes{}});
}

WaveContent rampWave(int32_t frames, int32_t offset, int32_t sampleRate)
{
    WaveContent wave;
    wave.sampleRate = sampleRate;
    for (int32_t n = 0; n < frames; ++n) {
        wave.left.push_back(n + offset);
        wave.right.push_back(-(n + offset));
    }
    return wave;
}

TempWave::TempWave(const WaveContent& wave)
{
    static int counter = 0;
    name = "player-fixture-" + std::to_string(++counter) + ".wav";
    const std::vector<uint8_t> bytes = waveBytes(wave);
    std::FILE*                 file = std::fopen(name.c_str(), "wb");
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

TempWave::~TempWave()
{
    std::remove(name.c_str());
}

float towardZero(double x)
{
    float f = static_cast<float>(x);
    // The cast may round away from zero; one step back then gives the truncated value.
    if (std::fabs(static_cast<double>(f)) > std::fabs(x))
        f = std::nextafter(f, 0.0f);
    return f;
}

float sampleValue(int32_t v, int32_t bits)
{
    const double scale = bits == 24 ? 0x1.000004p-23 : 0x1.0004p-15;
    return towardZero(v * scale);  // exact in double: at most 24 + 24 bits
}

float seamGain(float d)
{
    return towardZero(0.75 + static_cast<double>(towardZero(static_cast<double>(0.00025f) * d)));
}

float gainAt(double p, double lo, double hi)
{
    float d = static_cast<float>(p);
    // Up to 1000 the start of the file counts; beyond it hi is tried first, then lo. With bounds 0
    // and 3000, position 2500 is 500 from hi, a gain of about 0.875.
    if (p > 1000.0) {
        d = static_cast<float>(std::fabs(p - hi));
        if (d > 1000.0f)
            d = static_cast<float>(std::fabs(p - lo));
    }
    return d < 1000.0f ? seamGain(d) : 1.0f;
}

}  // namespace playertest
