// Byte-exact WAVE files for the reader's tests: chunks built from explicit little-endian fields,
// written to the test's own folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace wavetest {

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes le16(uint16_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

inline Bytes le32(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

inline Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A chunk whose header declares `size`, followed by `body` and a pad byte when the body is odd.
inline Bytes chunkDeclaring(const std::string& id, uint32_t size, const Bytes& body)
{
    Bytes out = text(id) + le32(size) + body;
    if (body.size() % 2 != 0)
        out.push_back(0);
    return out;
}

inline Bytes chunk(const std::string& id, const Bytes& body)
{
    return chunkDeclaring(id, static_cast<uint32_t>(body.size()), body);
}

inline Bytes riff(std::initializer_list<Bytes> chunks)
{
    Bytes body = text("WAVE");
    for (const Bytes& c : chunks)
        body = body + c;
    return text("RIFF") + le32(static_cast<uint32_t>(body.size())) + body;
}

struct Format {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    int32_t align = -1;  // -1: channels x bytes per sample
};

inline uint16_t alignOf(const Format& f)
{
    return static_cast<uint16_t>(f.align >= 0 ? f.align : f.channels * (f.bits / 8));
}

// The 16-byte body of the plain format record.
inline Bytes formatBody(const Format& f)
{
    const uint16_t align = alignOf(f);
    return le16(f.tag) + le16(f.channels) + le32(f.rate) + le32(f.rate * align) + le16(align) + le16(f.bits);
}

inline const Bytes& pcmGuid()
{
    static const Bytes guid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    return guid;
}

inline const Bytes& floatGuid()
{
    static const Bytes guid = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    return guid;
}

// The 40-byte body of the extensible record: extension size 22, valid bits, channel mask, GUID.
inline Bytes extensibleBody(Format f, uint16_t validBits, const Bytes& guid = pcmGuid())
{
    f.tag = 0xFFFE;
    return formatBody(f) + le16(22) + le16(validBits) + le32(f.channels == 2 ? 3 : 4) + guid;
}

inline Bytes fmt(const Format& f)
{
    return chunk("fmt ", formatBody(f));
}

inline Bytes samples16(std::initializer_list<int16_t> values)
{
    Bytes out;
    for (const int16_t v : values)
        out = out + le16(static_cast<uint16_t>(v));
    return out;
}

inline Bytes samples24(std::initializer_list<int32_t> values)
{
    Bytes out;
    for (const int32_t v : values) {
        const uint32_t u = static_cast<uint32_t>(v);
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
        out.push_back(static_cast<uint8_t>(u >> 16));
    }
    return out;
}

// A sampler chunk body: the nine header words, then one loop record per loop (the first from
// `start` and `end`, any further ones empty).
inline Bytes samplerBody(uint32_t loops, int32_t start, int32_t end)
{
    Bytes out = le32(0) + le32(0) + le32(22676) + le32(60) + le32(0) + le32(0) + le32(0) + le32(loops) + le32(0);
    for (uint32_t n = 0; n < loops; ++n) {
        out = out + le32(n) + le32(0) + le32(static_cast<uint32_t>(n == 0 ? start : 0)) +
              le32(static_cast<uint32_t>(n == 0 ? end : 0)) + le32(0) + le32(0);
    }
    return out;
}

inline Bytes prefix(const Bytes& b, size_t n)
{
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

// Writes `bytes` to a file of the test folder and answers its path.
inline std::string writeFile(const std::string& name, const Bytes& bytes)
{
    const std::string path = std::string(WAVE_TEST_DIR) + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return path;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

}  // namespace wavetest
