// The fuzzer's bytes read front to back as the values a target decodes from them. Once the bytes
// run out every value is 0, so that any input is a whole program of calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fuzz {

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data(data), left(size) {}

    bool empty() const { return left == 0; }

    uint8_t byte()
    {
        if (left == 0)
            return 0;
        --left;
        return *data++;
    }
    uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
    uint32_t u32() { return static_cast<uint32_t>(u16()) | static_cast<uint32_t>(u16()) << 16; }
    // 0 to n - 1 for a positive n, from as many bytes as n needs.
    uint32_t below(uint32_t n) { return (n <= 256 ? byte() : n <= 65536 ? u16() : u32()) % n; }
    // One of the entries of a table.
    template <class T, size_t N>
    const T& pick(const T (&table)[N])
    {
        return table[below(N)];
    }
    // Any float, NaN and the infinities included, from four bytes.
    float bits()
    {
        const uint32_t word = u32();
        float          value;
        std::memcpy(&value, &word, sizeof value);
        return value;
    }
    // Up to `most` bytes, as many as the next length word asks and the input still holds.
    std::vector<uint8_t> block(size_t most)
    {
        size_t n = u16() % (most + 1);
        if (n > left)
            n = left;
        std::vector<uint8_t> bytes(data, data + n);
        data += n;
        left -= n;
        return bytes;
    }
    std::string text(size_t most)
    {
        const std::vector<uint8_t> bytes = block(most);
        return std::string(bytes.begin(), bytes.end());
    }

private:
    const uint8_t* data;
    size_t         left;
};

}  // namespace fuzz
