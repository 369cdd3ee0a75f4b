// Writes WAVE files with libsndfile and dumps libsndfile's own reading of any WAVE file, as the
// independent reference for the reader's tests. A native program, so that the win32 flavour's tests
// get the same files and dumps.
//
//   ReferenceWriter write DIR         writes DIR/sf-*.wav
//   ReferenceWriter dump IN.wav OUT   writes every sample as little-endian int32 (left-aligned, as
//                                     sf_readf_int gives them) to OUT and prints
//                                     "frames channels bits rate loopStart loopEnd"
#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Written {
    const char* name;
    int         format;
    int         channels;
    int         rate;
    int         frames;
    bool        loop;
    bool        strings;       // title, artist and comment in a LIST chunk
    bool        stringsAtEnd;  // set after the samples, so that the LIST chunk follows the data
};

const Written writtenFiles[] = {
    {"sf-16-mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 3001, false, false, false},
    {"sf-16-stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 4096, false, false, false},
    {"sf-24-mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 22050, 2047, false, false, false},
    {"sf-24-stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 96000, 5000, false, false, false},
    {"sf-wavex-16-stereo", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 44100, 1500, false, false, false},
    {"sf-wavex-24-mono", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 1, 44100, 1501, false, false, false},
    {"sf-loop-16-stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 2000, true, false, false},
    {"sf-loop-24-mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 32000, 1999, true, true, false},
    {"sf-list-24-stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, 3333, false, true, true},
    {"sf-list-16-mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 11025, 777, false, true, true},
};

// Full-scale extremes first, then a fixed pseudo-random sequence over the whole range.
std::vector<int> signal(int samples)
{
    std::vector<int> out(static_cast<size_t>(samples));
    uint32_t         state = 12345;
    for (int n = 0; n < samples; ++n) {
        state = state * 1664525u + 1013904223u;
        out[static_cast<size_t>(n)] = static_cast<int>(state);
    }
    const int extremes[] = {INT32_MIN, INT32_MAX, 0, -1, 1 << 16, -(1 << 16), 1 << 8};
    for (size_t n = 0; n < sizeof extremes / sizeof extremes[0] && n < out.size(); ++n)
        out[n] = extremes[n];
    return out;
}

void setStrings(SNDFILE* file)
{
    // Odd lengths, so that the parts of the LIST chunk need pad bytes.
    sf_set_string(file, SF_STR_TITLE, "odd title");
    sf_set_string(file, SF_STR_ARTIST, "an artist");
    sf_set_string(file, SF_STR_COMMENT, "x");
}

int write(const std::string& dir)
{
    for (const Written& w : writtenFiles) {
        SF_INFO info = {};
        info.samplerate = w.rate;
        info.channels = w.channels;
        info.format = w.format;
        const std::string path = dir + "/" + w.name + ".wav";
        SNDFILE*          file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (file == nullptr) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
            return 1;
        }
        if (w.strings && !w.stringsAtEnd)
            setStrings(file);
        if (w.loop) {
            SF_INSTRUMENT instrument = {};
            instrument.basenote = 60;
            instrument.velocity_hi = 127;
            instrument.key_hi = 127;
            instrument.loop_count = 1;
            instrument.loops[0].mode = SF_LOOP_FORWARD;
            instrument.loops[0].start = static_cast<uint32_t>(w.frames / 4);
            instrument.loops[0].end = static_cast<uint32_t>(w.frames * 3 / 4);
            if (!sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument)) {
                std::fprintf(stderr, "%s: instrument refused\n", path.c_str());
                return 1;
            }
        }
        const std::vector<int> samples = signal(w.frames * w.channels);
        if (sf_writef_int(file, samples.data(), w.frames) != w.frames) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(file));
            return 1;
        }
        if (w.strings && w.stringsAtEnd)
            setStrings(file);
        sf_close(file);
    }
    return 0;
}

int dump(const char* in, const char* out)
{
    SF_INFO  info = {};
    SNDFILE* file = sf_open(in, SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "%s: %s\n", in, sf_strerror(nullptr));
        return 1;
    }
    std::vector<int> samples(static_cast<size_t>(info.frames * info.channels));
    if (sf_readf_int(file, samples.data(), info.frames) != info.frames) {
        std::fprintf(stderr, "%s: short read\n", in);
        return 1;
    }
    SF_INSTRUMENT instrument = {};
    long long     loopStart = 0, loopEnd = 0;
    if (sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) && instrument.loop_count > 0) {
        // libsndfile counts the loop end one past the frame the file names.
        loopStart = instrument.loops[0].start;
        loopEnd = static_cast<long long>(instrument.loops[0].end) - 1;
    }
    sf_close(file);

    FILE* dumpFile = std::fopen(out, "wb");
    if (dumpFile == nullptr)
        return 1;
    for (const int s : samples) {
        const uint32_t      u = static_cast<uint32_t>(s);
        const unsigned char bytes[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                        static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
        std::fwrite(bytes, 1, 4, dumpFile);
    }
    std::fclose(dumpFile);
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const int bits = subtype == SF_FORMAT_PCM_16 ? 16 : subtype == SF_FORMAT_PCM_24 ? 24 : 0;
    std::printf("%lld %d %d %d %lld %lld\n", static_cast<long long>(info.frames), info.channels, bits, info.samplerate,
                loopStart, loopEnd);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "write") == 0)
        return write(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "dump") == 0)
        return dump(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s write DIR | dump IN.wav OUT.s32\n", argv[0]);
    return 2;
}
