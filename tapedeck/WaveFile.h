// Streaming access to one RIFF WAVE file of 16- or 24-bit integer PCM, mono or stereo.
//
// `parse` walks the chunks once and keeps the file open, shared for reading and writing with other
// programs, until the object is destroyed. Reads go to the file every time, through one scratch
// buffer that is replaced only when the byte size of a request changes. Every length taken from the
// file is checked in 64-bit arithmetic before it is used: a damaged or hostile file gets a result
// code or short reads, never a read outside a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/File.h"

namespace tapedeck {

class WaveFile {
public:
    // Result codes of parse.
    enum ParseResult : int32_t {
        parseUsable = 0,         // accepted format and data found; positioned at the first frame
        parseOpenFailed = 1,     // the file could not be opened
        parseNotWave = 2,        // no RIFF header of form type "WAVE"
        parseFormatRefused = 3,  // not 16/24-bit integer PCM in one or two channels, or a damaged fmt chunk
        parseChunksDamaged = 4,  // data before fmt, or the chunks ended without fmt and data
        parseReadFailed = 5,     // the system failed to read a chunk header
    };

    WaveFile();
    virtual ~WaveFile();
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    // Opens the named file and walks its chunks. Meant to be called once per object; a second call
    // closes the first file and starts afresh.
    int32_t parse(const char* fileName);

    // Whole frames in the data chunk: of its declared size, as many as the file holds. Both are
    // measured again on every call, so a file that another program is still writing yields a
    // growing count, and one whose writer could not go back to fill in the size (a recording
    // written to a pipe) counts the frames it has, not the 2 GiB or so its header claims.
    int32_t countFrames();

    int32_t formatSampleRate();

    // The format as the fmt chunk states it, so that a refused file can be told apart; all 0
    // until a fmt chunk is read. The code is the format tag, or for the extensible format the tag
    // its sub-format carries (1 integer PCM, 3 float).
    uint16_t formatCode() const;
    uint16_t formatChannels() const;
    uint16_t formatBits() const;

    // Why parse refused the file, in words that follow the file's name ("is not a WAVE file",
    // "holds 32-bit float samples", "has 3 channels"), zero-terminated in `text`; empty for
    // parseUsable. The format's reasons are those of its gate, in the gate's order of checks.
    static constexpr size_t refusalSize = 96;
    void                    describeRefusal(int32_t parseResult, char (&text)[refusalSize]) const;

    // The first sampler loop as signed frame numbers, unchanged from the file (they may lie outside
    // the data); 0 and 0 when the file holds no complete first loop.
    int32_t firstLoopStart();
    int32_t firstLoopEnd();

    // Positions the file at a frame of the data chunk; frames before the data or past its end are
    // allowed. Answers the new file offset, or -1 when the offset would lie before the start of the
    // file or beyond 2^31 - 1 (the file position is then unchanged).
    int32_t seekFrame(int32_t frame);

    // Converts up to `frames` frames from the file position into `left` and `right` (a mono file
    // gives both the same values) and answers how many it delivered: fewer near the end of the data
    // chunk, 0 at or past it, when the read fails or when no usable format was parsed.
    int32_t readFrames(float* left, float* right, int32_t frames);

private:
    using Reader = int32_t (WaveFile::*)(float* left, float* right, int32_t frames);

    int32_t read16(float* left, float* right, int32_t frames);
    int32_t read24(float* left, float* right, int32_t frames);
    int32_t fillReadBuffer(int32_t frames);

    void     close();
    bool     readChunkHeader(uint32_t& id, uint32_t& size, uint32_t& got);
    bool     skipChunk(int64_t bodyStart, uint32_t size);
    int32_t  checkFormat(uint32_t filled);
    uint16_t blockAlign() const;
    bool     hasFirstLoop() const;

    platform::FileHandle handle = platform::invalidFileHandle;
    int32_t              state = 2;  // 2 while no file is open, 0 once parse has opened one

    uint32_t riffId = 0;
    uint32_t riffSize = 0;
    uint32_t formType = 0;

    uint32_t fmtId = 0;
    int32_t  fmtSize = 0;
    uint8_t  formatBlock[40] = {};

    uint32_t smplId = 0;
    int32_t  smplSize = 0;
    uint8_t  samplerBlock[64] = {};
    uint32_t samplerFilled = 0;  // bytes of samplerBlock the file filled

    uint32_t dataId = 0;
    uint32_t dataSize = 0;   // as declared: a data chunk may claim up to 4 GiB
    int64_t  dataStart = 0;  // 64-bit: a data chunk may start or end beyond 2^31
    int64_t  dataEnd = 0;

    // The file position as this object last set or moved it, which saves asking the system after
    // every read; -1 when unknown (after a failed read).
    int64_t filePosition = -1;

    Reader   reader = nullptr;
    uint8_t* readBuffer = nullptr;
    int32_t  readBytes = 0;
};

}  // namespace tapedeck
