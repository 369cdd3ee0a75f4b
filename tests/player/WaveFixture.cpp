#include "WaveFixture.h"

#include <cmath>
#include <cstdio>

namespace playertest {

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putId(std::vector<uint8_t>& out, const char* id)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(id[i]));
}

void putSample(std::vector<uint8_t>& out, int32_t v, int32_t bits)
{
    const uint32_t u = static_cast<uint32_t>(v);
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
    if (bits == 24)
        out.push_back(static_cast<uint8_t>(u >> 16));
}

}  // namespace

std::vector<uint8_t> waveBytes(const WaveSpec& spec)
{
    const uint32_t frames = static_cast<uint32_t>(spec.left.size());
    const uint32_t align = static_cast<uint32_t>(spec.channels * spec.bits / 8);
    const uint32_t dataBytes = frames * align;

    std::vector<uint8_t> out;
    putId(out, "RIFF");
    put32(out, 0);  // patched below
    putId(out, "WAVE");

    putId(out, "fmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<uint32_t>(spec.channels));
    put32(out, static_cast<uint32_t>(spec.sampleRate));
    put32(out, static_cast<uint32_t>(spec.sampleRate) * align);
    put16(out, align);
    put16(out, static_cast<uint32_t>(spec.bits));

    putId(out, "data");
    put32(out, dataBytes + static_cast<uint32_t>(spec.claimedExtraFrames) * align);
    for (uint32_t n = 0; n < frames; ++n) {
        putSample(out, spec.left[n], spec.bits);
        if (spec.channels == 2)
            putSample(out, spec.right[n], spec.bits);
    }
    if (dataBytes & 1)
        out.push_back(0);

    if (spec.withLoop) {
        putId(out, "smpl");
        put32(out, 60);
        for (int i = 0; i < 7; ++i)
            put32(out, 0);  // manufacturer up to SMPTE offset
        put32(out, 1);      // one loop
        put32(out, 0);      // sampler data
        put32(out, 0);      // cue point id
        put32(out, 0);      // loop type
        put32(out, static_cast<uint32_t>(spec.loopStart));
        put32(out, static_cast<uint32_t>(spec.loopEnd));
        put32(out, 0);      // fraction
        put32(out, 0);      // play count
    }

    const uint32_t riffSize = static_cast<uint32_t>(out.size()) - 8;
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
    return out;
}

WaveSpec rampWave(int32_t frames, int32_t offset, int32_t sampleRate)
{
    WaveSpec spec;
    spec.sampleRate = sampleRate;
    for (int32_t n = 0; n < frames; ++n) {
        spec.left.push_back(n + offset);
        spec.right.push_back(-(n + offset));
    }
    return spec;
}

TempWave::TempWave(const WaveSpec& spec)
{
    static int counter = 0;
    name = "player-fixture-" + std::to_string(++counter) + ".wav";
    const std::vector<uint8_t> bytes = waveBytes(spec);
    std::FILE* file = std::fopen(name.c_str(), "wb");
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
    if (p > 1000.0) {
        d = static_cast<float>(std::fabs(p - hi));
        if (d > 1000.0f)
            d = static_cast<float>(std::fabs(p - lo));
    }
    return d < 1000.0f ? seamGain(d) : 1.0f;
}

}  // namespace playertest
