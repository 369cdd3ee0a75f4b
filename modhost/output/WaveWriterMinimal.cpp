// The host's own WAVE writer: a RIFF header, a fmt chunk (with a fact chunk for float samples) and
// the data, little-endian; in a file, sizes filled in when it is closed; on standard output, sizes
// that say "unknown".
#include "modhost/output/WaveWriter.h"

#include "modhost/output/WaveBytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace modhost {

namespace {

using wavebytes::Bytes;

// What a streamed header gives for every size it cannot know.
constexpr uint32_t unknownSize = 0xFFFFFFFF;

class MinimalWriter : public WaveWriter {
public:
    explicit MinimalWriter(bool toStandardOutput) : streaming(toStandardOutput) {}

    ~MinimalWriter() override
    {
        if (file && !streaming)
            std::fclose(file);
    }

    void open(const std::string& path, int32_t channels_, int32_t sampleRate_, SampleFormat format_) override
    {
        checkWaveChannels(channels_);
        channels = channels_;
        sampleRate = sampleRate_;
        format = format_;
        if (streaming) {
            file = stdout;
            const Bytes header = makeHeader(unknownSize);
            put(header.data(), header.size());
            return;
        }
        file = std::fopen(path.c_str(), "wb");
        if (!file)
            throw Error(ErrorKind::output, "cannot create the file: " + std::string(std::strerror(errno)));
        // A header of the final length, rewritten with the real sizes at close.
        const Bytes header = makeHeader(0);
        put(header.data(), header.size());
    }

    void write(const float* interleaved, int32_t frames) override
    {
        // A stream states no sizes, so only a file is bound by them.
        if (!streaming)
            checkWaveData((static_cast<uint64_t>(frameCount) + static_cast<uint64_t>(frames)) * blockAlign());
        const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(channels);
        bytes.clear();
        for (size_t i = 0; i < samples; ++i) {
            switch (format) {
            case SampleFormat::pcm16:
                wavebytes::put(bytes, static_cast<uint32_t>(quantize16(interleaved[i])), 2);
                break;
            case SampleFormat::pcm24:
                wavebytes::put(bytes, static_cast<uint32_t>(quantize24(interleaved[i])), 3);
                break;
            case SampleFormat::float32: {
                uint32_t bits;
                static_assert(sizeof bits == sizeof(float));
                std::memcpy(&bits, &interleaved[i], sizeof bits);
                wavebytes::put(bytes, bits, 4);
                break;
            }
            }
        }
        frameCount += static_cast<uint32_t>(frames);
        put(bytes.data(), bytes.size());
    }

    void close() override
    {
        if (streaming) {
            const bool ok = std::fflush(file) == 0 && !std::ferror(file);
            file = nullptr;
            if (!ok)
                throw failed();
            return;
        }
        const uint32_t dataBytes = frameCount * blockAlign();
        bool           ok = true;
        if (dataBytes & 1) {
            const uint8_t pad = 0;
            ok = written(&pad, 1);
        }
        const Bytes header = makeHeader(frameCount);
        ok = ok && std::fseek(file, 0, SEEK_SET) == 0;
        ok = ok && written(header.data(), header.size());
        ok = std::fclose(file) == 0 && ok;
        file = nullptr;
        if (!ok)
            throw failed();
    }

private:
    uint32_t blockAlign() const { return bytesPerSample(format) * static_cast<uint32_t>(channels); }

    // Everything before the first sample, with the sizes of `frames` frames, or every size
    // unknown for `unknownSize`. Float samples take an empty format extension and a fact chunk.
    Bytes makeHeader(uint32_t frames) const
    {
        using namespace wavebytes;
        const bool     isFloat = format == SampleFormat::float32;
        const Format   record{isFloat ? formatFloat : formatPcm, static_cast<uint16_t>(channels),
                            static_cast<uint32_t>(sampleRate), static_cast<uint16_t>(bytesPerSample(format) * 8)};
        const bool     known = frames != unknownSize;
        const uint32_t dataBytes = known ? frames * blockAlign() : unknownSize;
        const Bytes    chunks =
            (isFloat ? chunk("fmt ", formatBody(record) + le16(0)) + chunk("fact", le32(frames)) : fmt(record)) +
            chunkHeader("data", dataBytes);
        return riffHeader(known ? static_cast<uint32_t>(4 + chunks.size()) + dataBytes + (dataBytes & 1)
                                : unknownSize) +
               chunks;
    }

    bool written(const uint8_t* data, size_t size) { return std::fwrite(data, 1, size, file) == size; }

    void put(const uint8_t* data, size_t size)
    {
        if (!written(data, size))
            throw failed();
    }

    static Error failed() { return Error(ErrorKind::output, "writing failed"); }

    bool         streaming;
    std::FILE*   file = nullptr;
    int32_t      channels = 0;
    int32_t      sampleRate = 0;
    SampleFormat format = SampleFormat::pcm24;
    uint32_t     frameCount = 0;
    Bytes        bytes;
};

}  // namespace

#if !defined(MODHOST_WITH_SNDFILE)
std::unique_ptr<WaveWriter> makeWaveWriter()
{
    return std::make_unique<MinimalWriter>(false);
}
#endif

std::unique_ptr<WaveWriter> makeWaveStreamWriter()
{
    return std::make_unique<MinimalWriter>(true);
}

}  // namespace modhost
