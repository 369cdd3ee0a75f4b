#include "tapedeck/WaveFile.h"

#include <emmintrin.h>

#include <cstring>
#include <new>

namespace tapedeck {

namespace {

constexpr uint32_t chunkId(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

constexpr uint32_t riffChunk = chunkId("RIFF");
constexpr uint32_t waveForm = chunkId("WAVE");
constexpr uint32_t fmtChunk = chunkId("fmt ");
constexpr uint32_t dataChunk = chunkId("data");
constexpr uint32_t smplChunk = chunkId("smpl");

constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatFloat = 3;
constexpr uint16_t formatExtensible = 0xFFFE;

// Integer PCM as the extensible format's sub-format, in file byte order.
constexpr uint8_t pcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                      0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The fmt chunk body, as the extensible format record.
constexpr uint32_t plainFormatBytes = 16;       // tag up to bits per sample
constexpr uint32_t extensibleFormatBytes = 40;  // with the extension up to the sub-format

// The smpl chunk body up to the end of its first loop record (start at 44, end at 48).
constexpr uint32_t samplerWithLoopBytes = 60;

constexpr int32_t undecided = -1;

// The level every file plays at: full scale comes out slightly beyond 1.0. 16-bit: bit pattern
// 0x38000200, 2^-15 (1 + 2^-14), nearest to 1/32766. 24-bit: 0x34000002, 2^-23 (1 + 2^-22),
// nearest to 1/8388606.
constexpr float scale16 = 0x1.0004p-15f;
constexpr float scale24 = 0x1.000004p-23f;

uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Where the next chunk header starts: every odd-sized body is followed by one pad byte.
int64_t nextChunk(int64_t bodyStart, uint32_t size)
{
    return bodyStart + size + (size & 1);
}

// A header cut short by the end of the file ends the list like the end itself: the chunks before
// it may well be complete. So does an id or a size that reads as 0 or negative, except the size of
// a data chunk: a writer that could not seek back (one writing to a pipe) leaves the largest size
// it could in its header, as 2^31 and up as often as just below.
bool endsChunkList(uint32_t id, uint32_t size, uint32_t got)
{
    return got < 8 || static_cast<int32_t>(id) <= 0 || size == 0 || (static_cast<int32_t>(size) < 0 && id != dataChunk);
}

}  // namespace

WaveFile::WaveFile() = default;

WaveFile::~WaveFile()
{
    close();
    delete[] readBuffer;
}

void WaveFile::close()
{
    if (state == 0)
        platform::closeFile(handle);
    handle = platform::invalidFileHandle;
    state = 2;
}

int32_t WaveFile::parse(const char* fileName)
{
    if (state == 0) {
        close();
        fmtId = smplId = dataId = 0;
        fmtSize = smplSize = dataSize = 0;
        std::memset(formatBlock, 0, sizeof formatBlock);
        std::memset(samplerBlock, 0, sizeof samplerBlock);
        samplerFilled = 0;
        dataStart = dataEnd = 0;
        reader = nullptr;
    }

    filePosition = -1;
    handle = platform::openSharedFile(fileName);
    if (handle == platform::invalidFileHandle)
        return parseOpenFailed;
    state = 0;

    uint8_t  header[12];
    uint32_t got = 0;
    if (!platform::readFile(handle, header, sizeof header, got) || got < sizeof header)
        return parseNotWave;
    riffId = le32(header);
    riffSize = le32(header + 4);
    formType = le32(header + 8);
    if (riffId != riffChunk || formType != waveForm)
        return parseNotWave;

    // The walk runs to the end of the file (the RIFF size is not trusted), or stops as soon as the
    // three chunks it wants are known.
    int32_t result = undecided;
    int64_t offset = 12;
    while (result == undecided) {
        if (fmtId != 0 && dataId != 0 && smplId != 0) {
            result = parseUsable;
            break;
        }
        uint32_t id = 0;
        uint32_t size = 0;
        if (!readChunkHeader(id, size, got)) {
            result = parseReadFailed;
            break;
        }
        if (endsChunkList(id, size, got)) {
            result = fmtId != 0 && dataId != 0 ? parseUsable : parseChunksDamaged;
            break;
        }
        const int64_t bodyStart = offset + 8;
        offset = nextChunk(bodyStart, size);

        if (id == fmtChunk) {
            fmtId = id;
            fmtSize = static_cast<int32_t>(size);
            // Only the chunk's own bytes: a short fmt chunk must not borrow the next chunk's.
            std::memset(formatBlock, 0, sizeof formatBlock);
            const uint32_t wanted = size < 40 ? size : 40;
            uint32_t       filled = 0;
            if (!platform::readFile(handle, formatBlock, wanted, filled) || !skipChunk(bodyStart, size)) {
                result = parseReadFailed;
                break;
            }
            result = checkFormat(filled);
        } else if (id == dataChunk) {
            if (fmtId == 0) {
                result = parseChunksDamaged;
                break;
            }
            dataId = id;
            dataSize = size;
            dataStart = bodyStart;
            dataEnd = dataStart + dataSize;
            if (!skipChunk(bodyStart, size))
                result = parseReadFailed;
        } else if (id == smplChunk) {
            smplId = id;
            smplSize = static_cast<int32_t>(size);
            std::memset(samplerBlock, 0, sizeof samplerBlock);
            const uint32_t wanted = size < 64 ? size : 64;
            if (!platform::readFile(handle, samplerBlock, wanted, samplerFilled)) {
                samplerFilled = 0;
                result = parseReadFailed;
            } else if (fmtId != 0 && dataId != 0) {
                result = parseUsable;
            } else if (!skipChunk(bodyStart, size)) {
                result = parseReadFailed;
            }
        } else if (!skipChunk(bodyStart, size)) {
            result = parseReadFailed;
        }
    }

    filePosition = platform::seekFile(handle, dataStart);
    return result;
}

bool WaveFile::readChunkHeader(uint32_t& id, uint32_t& size, uint32_t& got)
{
    uint8_t header[8];
    if (!platform::readFile(handle, header, sizeof header, got))
        return false;
    id = le32(header);
    size = le32(header + 4);
    return true;
}

bool WaveFile::skipChunk(int64_t bodyStart, uint32_t size)
{
    return platform::seekFile(handle, nextChunk(bodyStart, size)) >= 0;
}

// The one gate for the format: integer PCM of 16 or 24 bits in one or two channels, with frames
// packed exactly as the channels and sample width say. Sets the reader on success.
int32_t WaveFile::checkFormat(uint32_t filled)
{
    reader = nullptr;
    if (filled < plainFormatBytes)
        return parseFormatRefused;
    const uint16_t tag = le16(formatBlock + 0);
    const uint16_t channels = le16(formatBlock + 2);
    const uint16_t align = le16(formatBlock + 12);
    const uint16_t bits = le16(formatBlock + 14);

    if (tag == formatExtensible) {
        if (filled < extensibleFormatBytes)
            return parseFormatRefused;
        const uint16_t validBits = le16(formatBlock + 18);
        if (validBits != bits || std::memcmp(formatBlock + 24, pcmSubFormat, sizeof pcmSubFormat) != 0)
            return parseFormatRefused;
    } else if (tag != formatPcm) {
        return parseFormatRefused;
    }
    if (channels != 1 && channels != 2)
        return parseFormatRefused;
    if (bits != 16 && bits != 24)
        return parseFormatRefused;
    // The readers step through frames by the block align and take channels x bytes per sample
    // from each; any other block align would make them read beyond a frame or miscount frames.
    if (align != channels * (bits / 8))
        return parseFormatRefused;

    reader = bits == 16 ? &WaveFile::read16 : &WaveFile::read24;
    return undecided;
}

uint16_t WaveFile::blockAlign() const
{
    return le16(formatBlock + 12);
}

int32_t WaveFile::countFrames()
{
    int64_t present = INT64_MAX;
    if (state == 0) {
        const int64_t resume = filePosition >= 0 ? filePosition : platform::tellFile(handle);
        int64_t       offset = 12;
        bool          failed = false;
        for (;;) {
            uint32_t id = 0;
            uint32_t size = 0;
            uint32_t got = 0;
            if (platform::seekFile(handle, offset) < 0 || !readChunkHeader(id, size, got)) {
                failed = true;
                break;
            }
            // The list ended before a data chunk: the file changed since parse, and the size
            // known so far stands.
            if (endsChunkList(id, size, got))
                break;
            if (id == dataChunk) {
                dataSize = size;
                dataEnd = dataStart + dataSize;
                break;
            }
            offset = nextChunk(offset + 8, size);
        }
        // A file whose writer could not go back to its header declares more than it holds: only
        // the bytes present count, measured anew each time so that a file still being written
        // keeps growing.
        const int64_t end = failed ? -1 : platform::seekFileEnd(handle);
        if (end >= 0)
            present = end > dataStart ? end - dataStart : 0;
        filePosition = platform::seekFile(handle, resume);
        if (failed)
            return 0;
    }
    const uint16_t align = blockAlign();
    if (align == 0)
        return 0;
    const int64_t bytes = present < dataSize ? present : dataSize;
    return bytes / align < INT32_MAX ? static_cast<int32_t>(bytes / align) : INT32_MAX;
}

int32_t WaveFile::formatSampleRate()
{
    return static_cast<int32_t>(le32(formatBlock + 4));
}

namespace {

// Words and decimal numbers appended to a refusal's text, cut to fit.
class Words {
public:
    explicit Words(char (&text_)[WaveFile::refusalSize]) : text(text_) { text[0] = '\0'; }
    Words& operator<<(const char* words)
    {
        for (; *words && used + 1 < WaveFile::refusalSize; ++words)
            text[used++] = *words;
        text[used] = '\0';
        return *this;
    }
    Words& operator<<(uint32_t number)
    {
        char  digits[11];
        char* first = digits + 10;
        *first = '\0';
        do {
            *--first = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        return *this << static_cast<const char*>(first);
    }

private:
    char (&text)[WaveFile::refusalSize];
    size_t used = 0;
};

}  // namespace

// The format's reasons follow checkFormat's order; a fmt chunk too short to name them reads as
// all zeros.
void WaveFile::describeRefusal(int32_t parseResult, char (&text)[refusalSize]) const
{
    Words words(text);
    switch (parseResult) {
    case parseUsable:
        return;
    case parseOpenFailed:
        words << "cannot be opened";
        return;
    case parseNotWave:
        words << "is not a WAVE file";
        return;
    case parseChunksDamaged:
        words << "has a damaged chunk list (no fmt chunk before the data, or no data)";
        return;
    case parseFormatRefused:
        break;
    default:
        words << "cannot be read";
        return;
    }
    const uint16_t code = formatCode();
    const uint16_t bits = formatBits();
    const uint16_t channels = formatChannels();
    if (code == 0 && bits == 0 && channels == 0)
        words << "has a damaged fmt chunk";
    else if (code == formatFloat)
        words << "holds " << uint32_t{bits} << "-bit float samples";
    else if (code != formatPcm)
        words << "holds samples of format code " << uint32_t{code} << ", not integer PCM";
    else if (channels != 1 && channels != 2)
        words << "has " << uint32_t{channels} << " channels";
    else if (bits != 16 && bits != 24)
        words << "holds " << uint32_t{bits} << "-bit samples";
    else
        words << "has a damaged fmt chunk";
}

uint16_t WaveFile::formatCode() const
{
    const uint16_t tag = le16(formatBlock + 0);
    return tag == formatExtensible ? le16(formatBlock + 24) : tag;
}

uint16_t WaveFile::formatChannels() const
{
    return le16(formatBlock + 2);
}

uint16_t WaveFile::formatBits() const
{
    return le16(formatBlock + 14);
}

// The first loop counts only when the chunk declares one and holds all of it.
bool WaveFile::hasFirstLoop() const
{
    return smplId != 0 && smplSize >= static_cast<int32_t>(samplerWithLoopBytes) &&
           samplerFilled >= samplerWithLoopBytes && static_cast<int32_t>(le32(samplerBlock + 28)) >= 1;
}

int32_t WaveFile::firstLoopStart()
{
    return hasFirstLoop() ? static_cast<int32_t>(le32(samplerBlock + 44)) : 0;
}

int32_t WaveFile::firstLoopEnd()
{
    return hasFirstLoop() ? static_cast<int32_t>(le32(samplerBlock + 48)) : 0;
}

int32_t WaveFile::seekFrame(int32_t frame)
{
    const int64_t position = dataStart + static_cast<int64_t>(frame) * blockAlign();
    if (position < 0 || position > INT32_MAX)
        return -1;
    // Play running on reads from where the last read ended: the file is there already.
    if (state != 0 || position == filePosition)
        return static_cast<int32_t>(position);
    const int64_t reached = platform::seekFile(handle, position);
    if (reached >= 0)
        filePosition = reached;
    return static_cast<int32_t>(reached);
}

int32_t WaveFile::readFrames(float* left, float* right, int32_t frames)
{
    if (reader == nullptr)
        return 0;
    return (this->*reader)(left, right, frames);
}

// Reads the bytes of `frames` frames into readBuffer and answers how many of them are samples:
// what the file delivered, less whatever lies beyond the end of the data chunk.
int32_t WaveFile::fillReadBuffer(int32_t frames)
{
    const uint16_t align = blockAlign();
    if (state != 0 || frames <= 0 || align == 0)
        return 0;
    const int64_t bytes = static_cast<int64_t>(align) * frames;
    if (bytes > INT32_MAX)
        return 0;
    if (bytes != readBytes) {
        // The new buffer first: when memory runs out the old one stays, with its size.
        uint8_t* fresh = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
        if (fresh == nullptr)
            return 0;
        delete[] readBuffer;
        readBuffer = fresh;
        readBytes = static_cast<int32_t>(bytes);
    }
    uint32_t got = 0;
    if (!platform::readFile(handle, readBuffer, static_cast<uint32_t>(readBytes), got)) {
        filePosition = -1;
        return 0;
    }
    filePosition = filePosition >= 0 ? filePosition + got : platform::tellFile(handle);
    if (filePosition < 0)
        return 0;
    const int64_t beyond = filePosition > dataEnd ? filePosition - dataEnd : 0;
    const int64_t valid = static_cast<int64_t>(got) - beyond;
    return valid > 0 ? static_cast<int32_t>(valid) : 0;
}

namespace {

// Four stereo frames of 16-bit samples, the 16 bytes at `in`: each frame's 32-bit word holds the left
// sample in its low half and the right one in its high half.
void convertFourFrames16(const uint8_t* in, float* left, float* right)
{
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128  scale = _mm_set1_ps(scale16);
    // Each word's halves times 1 and 0, summed: its low half, sign-extended, in one step.
    const __m128i low = _mm_madd_epi16(words, _mm_set1_epi32(1));
    _mm_storeu_ps(left, _mm_mul_ps(_mm_cvtepi32_ps(low), scale));
    _mm_storeu_ps(right, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(words, 16)), scale));
}

}  // namespace

// The format gate guarantees a block align of channels x bytes per sample, the stride used here.
int32_t WaveFile::read16(float* left, float* right, int32_t frames)
{
    const bool     stereo = le16(formatBlock + 2) == 2;
    const int32_t  count = fillReadBuffer(frames) / (stereo ? 4 : 2);
    const uint8_t* in = readBuffer;
    if (stereo) {
        int32_t n = 0;
        // Eight frames a turn while they last: the loop's own steps would be a third of a turn of four.
        for (; n + 8 <= count; n += 8, in += 32) {
            convertFourFrames16(in, left + n, right + n);
            convertFourFrames16(in + 16, left + n + 4, right + n + 4);
        }
        for (; n + 4 <= count; n += 4, in += 16)
            convertFourFrames16(in, left + n, right + n);
        for (; n < count; ++n, in += 4) {
            left[n] = static_cast<float>(static_cast<int16_t>(le16(in))) * scale16;
            right[n] = static_cast<float>(static_cast<int16_t>(le16(in + 2))) * scale16;
        }
    } else {
        for (int32_t n = 0; n < count; ++n, in += 2) {
            const float sample = static_cast<float>(static_cast<int16_t>(le16(in))) * scale16;
            left[n] = sample;
            right[n] = sample;
        }
    }
    return count;
}

namespace {

// A 24-bit sample is three bytes, least significant first, two's complement. Decoding it from the
// 32-bit word that holds it and one neighbouring byte of the same buffer is much faster than
// assembling bytes; the neighbour is shifted out.
int32_t sampleWithNextByte(const uint8_t* p)
{
    return static_cast<int32_t>(le32(p) << 8) >> 8;
}

int32_t sampleWithPreviousByte(const uint8_t* p)
{
    return static_cast<int32_t>(le32(p - 1)) >> 8;
}

int32_t sampleAlone(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                static_cast<uint32_t>(p[2]) << 24) >>
           8;
}

// Four stereo frames of 24-bit samples, the 24 bytes at `in`, as sampleWithNextByte (left) and
// sampleWithPreviousByte (right) take them. Each frame is taken as the eight bytes from its
// start, so two bytes after the fourth frame must lie inside the buffer.
void convertFourFrames24(const uint8_t* in, float* left, float* right)
{
    const auto eightBytes = [in](int32_t offset) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + offset));
    };
    const __m128i frames01 = _mm_unpacklo_epi64(eightBytes(0), eightBytes(6));
    const __m128i frames23 = _mm_unpacklo_epi64(eightBytes(12), eightBytes(18));
    // In the low word of each frame's 64 bits: bytes 0 to 2 at its top (left), or bytes 2 to 5 (right).
    const auto lowWords = [](__m128i a, __m128i b) {
        return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    };
    const __m128i l = lowWords(_mm_slli_epi64(frames01, 8), _mm_slli_epi64(frames23, 8));
    const __m128i r = lowWords(_mm_srli_epi64(frames01, 16), _mm_srli_epi64(frames23, 16));
    const __m128  scale = _mm_set1_ps(scale24);
    _mm_storeu_ps(left, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(l, 8)), scale));
    _mm_storeu_ps(right, _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(r, 8)), scale));
}

}  // namespace

int32_t WaveFile::read24(float* left, float* right, int32_t frames)
{
    const bool     stereo = le16(formatBlock + 2) == 2;
    const int32_t  count = fillReadBuffer(frames) / (stereo ? 6 : 3);
    const uint8_t* in = readBuffer;
    if (stereo) {
        int32_t n = 0;
        for (; n + 4 < count; n += 4, in += 24)
            convertFourFrames24(in, left + n, right + n);
        // Both neighbours lie inside the frame: the left sample's next byte, the right one's previous.
        for (; n < count; ++n, in += 6) {
            left[n] = static_cast<float>(sampleWithNextByte(in)) * scale24;
            right[n] = static_cast<float>(sampleWithPreviousByte(in + 3)) * scale24;
        }
    } else if (count > 0) {
        // Only the first sample has no byte before it in the buffer.
        const float first = static_cast<float>(sampleAlone(in)) * scale24;
        left[0] = first;
        right[0] = first;
        for (int32_t n = 1; n < count; ++n) {
            const float sample = static_cast<float>(sampleWithPreviousByte(in + 3 * n)) * scale24;
            left[n] = sample;
            right[n] = sample;
        }
    }
    return count;
}

}  // namespace tapedeck
