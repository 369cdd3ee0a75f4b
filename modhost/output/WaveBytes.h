// RIFF WAVE files built field by field, little-endian: the header of the host's own writer, the
// validator's good and malformed files, and the tests' byte fixtures. Every size a header declares
// is given explicitly or computed from what follows, so a file may claim what it does not hold.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace modhost::wavebytes {

using Bytes = std::vector<uint8_t>;

// Appends the low `bytes` bytes of `value`, least significant first: header fields and samples
// of any width.
inline void put(Bytes& out, uint32_t value, int32_t bytes)
{
    for (int32_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Bytes operator+(Bytes a, const Bytes& b);
Bytes le16(uint32_t value);
Bytes le32(uint32_t value);
Bytes text(const std::string& s);
Bytes prefix(const Bytes& bytes, size_t count);

// An 8-byte chunk header: the id and the size it declares.
Bytes chunkHeader(const std::string& id, uint32_t size);
// A chunk whose header declares `size`, followed by `body` and a pad byte when the body is odd.
Bytes chunkDeclaring(const std::string& id, uint32_t size, const Bytes& body);
Bytes chunk(const std::string& id, const Bytes& body);

// The 12-byte file header: "RIFF", the size it declares, "WAVE".
Bytes riffHeader(uint32_t size);
// A whole file: the header, declaring the true size, then the chunks.
Bytes riff(std::initializer_list<Bytes> chunks);

constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatFloat = 3;
constexpr uint16_t formatExtensible = 0xFFFE;

struct Format {
    uint16_t tag = formatPcm;
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    int32_t  align = -1;  // the block align it declares; -1: channels x bytes per sample
};

uint16_t alignOf(const Format& format);
// The 16-byte body of the plain format record; the byte rate is the rate times the block align.
Bytes        formatBody(const Format& format);
const Bytes& pcmGuid();
const Bytes& floatGuid();
// The 40-byte body of the extensible record: extension size 22, valid bits, channel mask, GUID.
Bytes extensibleBody(Format format, uint16_t validBits, const Bytes& guid = pcmGuid());
Bytes fmt(const Format& format);

Bytes samples16(std::initializer_list<int16_t> values);
Bytes samples24(std::initializer_list<int32_t> values);

// The sampler chunk's nine header words: a period of one sample at 44.1 kHz, unity note 60, and
// `loops` as the number of loop records that follow.
Bytes samplerHeader(uint32_t loops);
// One 24-byte loop record: forward from `start` to `end`, played endlessly.
Bytes samplerLoop(uint32_t id, int32_t start, int32_t end);
// A sampler chunk body with `loops` loop records, the first from `start` to `end`, any further
// ones empty.
Bytes samplerBody(uint32_t loops, int32_t start, int32_t end);

}  // namespace modhost::wavebytes
