// The WAVE writer of builds without libsndfile: a RIFF header, a fmt chunk (with a fact chunk for
// float samples) and the data, little-endian, sizes filled in when the file is closed.
#include "modhost/render/WaveWriter.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace modhost {

namespace {

constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatFloat = 3;

// Low byte first, whatever the machine's own order; bits above the lower 16 are dropped.
void put16(std::vector<uint8_t>& bytes, uint32_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// 0x12345678 becomes 78 56 34 12.
void put32(std::vector<uint8_t>& bytes, uint32_t value)
{
    put16(bytes, value & 0xFFFF);
    put16(bytes, value >> 16);
}

// `id` needs at least four characters, which is why "fmt " carries a trailing space.
void putId(std::vector<uint8_t>& bytes, const char* id)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(id[i]));
}

// Calls go open, write for each block, then close. frameCount is the link between them: write adds
// to it, and close derives the final sizes from it. An object destroyed without close only closes
// its file, leaving the header with sizes for zero frames.
class MinimalWriter : public WaveWriter {
public:
    ~MinimalWriter() override
    {
        if (file)
            std::fclose(file);
    }

    bool open(const std::string& path_, int32_t channels_, int32_t sampleRate_, SampleFormat format_,
              std::string& error) override
    {
        path = path_;
        channels = channels_;
        sampleRate = sampleRate_;
        format = format_;
        file = std::fopen(path.c_str(), "wb");
        if (!file) {
            error = "cannot write " + path;
            return false;
        }
        // A header of the final length, rewritten with the real sizes at close.
        const std::vector<uint8_t> header = makeHeader(0);
        // The header's length depends on the format alone, 44 bytes for PCM and 58 for float, so
        // the later rewrite covers exactly these bytes and leaves the samples untouched.
        return put(header.data(), header.size(), error);
    }

    bool write(const float* interleaved, int32_t frames, std::string& error) override
    {
        const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(channels);
        // Clearing keeps the capacity, so later blocks of the same size need no new allocation.
        bytes.clear();
        for (size_t i = 0; i < samples; ++i) {
            switch (format) {
            case SampleFormat::pcm16: put16(bytes, static_cast<uint16_t>(quantize16(interleaved[i]))); break;
            case SampleFormat::pcm24: {
                // The cast keeps the two's complement pattern: -2 becomes 0xFFFFFFFE and is stored
                // as FE FF FF. The top byte only repeats the sign.
                const uint32_t v = static_cast<uint32_t>(quantize24(interleaved[i]));
                bytes.push_back(static_cast<uint8_t>(v));
                bytes.push_back(static_cast<uint8_t>(v >> 8));
                bytes.push_back(static_cast<uint8_t>(v >> 16));
                break;
            }
            case SampleFormat::float32: {
                // The bit pattern is copied, not converted: 1.0 is 0x3F800000 and is stored as 00
                // 00 80 3F.
                uint32_t bits;
                static_assert(sizeof bits == sizeof(float));
                std::memcpy(&bits, &interleaved[i], sizeof bits);
                put32(bytes, bits);
                break;
            }
            }
        }
        frameCount += static_cast<uint32_t>(frames);
        return put(bytes.data(), bytes.size(), error);
    }

    bool close(std::string& error) override
    {
        const uint32_t dataBytes = frameCount * blockAlign();
        bool ok = true;
        // RIFF chunks are padded to an even length. Three mono frames of 24 bits make 9 bytes and
        // need one more. It must be written before the seek below, while the position is still at
        // the end of the data.
        if (dataBytes & 1) {
            const uint8_t pad = 0;
            ok = put(&pad, 1, error);
        }
        const std::vector<uint8_t> header = makeHeader(frameCount);
        ok = ok && std::fseek(file, 0, SEEK_SET) == 0;
        ok = ok && put(header.data(), header.size(), error);
        // fclose stands first so that it runs even after an earlier failure. Its result counts
        // too, since buffered bytes may only reach the disk here.
        ok = std::fclose(file) == 0 && ok;
        file = nullptr;
        // put leaves its own message; a failed seek or fclose does not.
        if (!ok && error.empty())
            error = "writing " + path + " failed";
        return ok;
    }

private:
    uint32_t bytesPerSample() const { return format == SampleFormat::pcm16 ? 2 : format == SampleFormat::pcm24 ? 3 : 4; }
    // Bytes in one frame across all channels, 6 for 24-bit stereo.
    uint32_t blockAlign() const { return bytesPerSample() * static_cast<uint32_t>(channels); }

    std::vector<uint8_t> makeHeader(uint32_t frames) const
    {
        const bool isFloat = format == SampleFormat::float32;
        const uint32_t dataBytes = frames * blockAlign();
        const uint32_t fmtBytes = isFloat ? 18 : 16;
        // The fact chunk's 12 bytes are its id, its size and one 32-bit frame count.
        const uint32_t factBytes = isFloat ? 12 : 0;
        std::vector<uint8_t> h;
        putId(h, "RIFF");
        // Counts all that follows this field: the WAVE id, the chunks with their 8-byte heads, and
        // the pad byte, which the data chunk's own size leaves out. The 9-byte example gives 46,
        // for a file of 54 bytes.
        put32(h, 4 + 8 + fmtBytes + factBytes + 8 + dataBytes + (dataBytes & 1));
        putId(h, "WAVE");
        putId(h, "fmt ");
        put32(h, fmtBytes);
        put16(h, isFloat ? formatFloat : formatPcm);
        put16(h, static_cast<uint32_t>(channels));
        put32(h, static_cast<uint32_t>(sampleRate));
        // Bytes per second: 44100 Hz in 24-bit stereo gives 264600.
        put32(h, static_cast<uint32_t>(sampleRate) * blockAlign());
        put16(h, blockAlign());
        put16(h, bytesPerSample() * 8);
        if (isFloat) {
            put16(h, 0);  // no extension
            putId(h, "fact");
            put32(h, 4);
            put32(h, frames);
        }
        putId(h, "data");
        put32(h, dataBytes);
        return h;
    }

    bool put(const uint8_t* data, size_t size, std::string& error)
    {
        if (std::fwrite(data, 1, size, file) != size) {
            error = "writing " + path + " failed";
            return false;
        }
        return true;
    }

    std::FILE*           file = nullptr;
    std::string          path;
    int32_t              channels = 0;
    int32_t              sampleRate = 0;
    SampleFormat         format = SampleFormat::pcm24;
    // Counts frames, not samples: a stereo pair adds one.
    uint32_t             frameCount = 0;
    std::vector<uint8_t> bytes;
};

}  // namespace

std::unique_ptr<WaveWriter> makeWaveWriter()
{
    return std::make_unique<MinimalWriter>();
}

}  // namespace modhost
