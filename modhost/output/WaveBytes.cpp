/*
 * Small builders return byte vectors that operator+ joins into larger ones: fields into chunk
 * bodies, bodies into chunks, chunks into a file. The number fields and samples go through put(),
 * which fixes the byte order whatever the machine. Sizes passed in are written as given, while
 * chunk() and riff() compute theirs.
 */
#include "modhost/output/WaveBytes.h"

namespace modhost::wavebytes {

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes le16(uint32_t value)
{
    Bytes out;
    put(out, value, 2);
    return out;
}

Bytes le32(uint32_t value)
{
    Bytes out;
    put(out, value, 4);
    return out;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes prefix(const Bytes& bytes, size_t count)
{
    // `count` must not exceed the size of `bytes`; it is not checked here.
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

Bytes chunkHeader(const std::string& id, uint32_t size)
{
    return text(id) + le32(size);
}

Bytes chunkDeclaring(const std::string& id, uint32_t size, const Bytes& body)
{
    // `size` is never compared with the body. The pad byte follows the body's real length and is
    // not counted in the size chunk() declares: 3 bytes declare 3 and take up 4.
    Bytes out = chunkHeader(id, size) + body;
    if (body.size() % 2 != 0)
        out.push_back(0);
    return out;
}

Bytes chunk(const std::string& id, const Bytes& body)
{
    return chunkDeclaring(id, static_cast<uint32_t>(body.size()), body);
}

Bytes riffHeader(uint32_t size)
{
    return text("RIFF") + le32(size) + text("WAVE");
}

Bytes riff(std::initializer_list<Bytes> chunks)
{
    Bytes body;
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    // The 4 is for "WAVE", which the declared size includes, unlike the 8 bytes before it: 36
    // bytes of chunks declare 40 in a file of 48.
    return riffHeader(static_cast<uint32_t>(body.size() + 4)) + body;
}

uint16_t alignOf(const Format& format)
{
    // Only a negative align is computed, so a declared 0 stays 0.
    return static_cast<uint16_t>(format.align >= 0 ? format.align : format.channels * (format.bits / 8));
}

Bytes formatBody(const Format& format)
{
    const uint16_t align = alignOf(format);
    // At 44100 Hz, 2 channels and 16 bits, the align is 4 and the byte rate 176400.
    return le16(format.tag) + le16(format.channels) + le32(format.rate) + le32(format.rate * align) + le16(align) +
           le16(format.bits);
}

const Bytes& pcmGuid()
{
    static const Bytes guid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    return guid;
}

const Bytes& floatGuid()
{
    static const Bytes guid = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    return guid;
}

Bytes extensibleBody(Format format, uint16_t validBits, const Bytes& guid)
{
    // `format` is a copy, so the caller's tag is unchanged.
    format.tag = formatExtensible;
    return formatBody(format) + le16(22) + le16(validBits) + le32(format.channels == 2 ? 3 : 4) + guid;
}

Bytes fmt(const Format& format)
{
    return chunk("fmt ", formatBody(format));
}

Bytes samples16(std::initializer_list<int16_t> values)
{
    Bytes out;
    for (const int16_t v : values)
        put(out, static_cast<uint32_t>(v), 2);
    // The cast keeps the two's complement bits: -2 becomes 0xFFFFFFFE, whose low two bytes are FE
    // FF.
    return out;
}

Bytes samples24(std::initializer_list<int32_t> values)
{
    Bytes out;
    for (const int32_t v : values)
        put(out, static_cast<uint32_t>(v), 3);
    return out;
}

Bytes samplerHeader(uint32_t loops)
{
    // 22676 is the sample period in nanoseconds, 1000000000 / 44100 rounded.
    return le32(0) + le32(0) + le32(22676) + le32(60) + le32(0) + le32(0) + le32(0) + le32(loops) + le32(0);
}

Bytes samplerLoop(uint32_t id, int32_t start, int32_t end)
{
    return le32(id) + le32(0) + le32(static_cast<uint32_t>(start)) + le32(static_cast<uint32_t>(end)) + le32(0) +
           le32(0);
}

Bytes samplerBody(uint32_t loops, int32_t start, int32_t end)
{
    Bytes out = samplerHeader(loops);
    // Each record adds 24 bytes to the 36 of the header, so 2 loops make 84.
    for (uint32_t n = 0; n < loops; ++n)
        out = out + (n == 0 ? samplerLoop(n, start, end) : samplerLoop(n, 0, 0));
    return out;
}

}  // namespace modhost::wavebytes
