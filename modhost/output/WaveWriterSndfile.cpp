// The WAVE writer of the native build: libsndfile writes the file; the samples are converted to
// integers here, the same way as in every build.
#include "modhost/output/WaveWriter.h"

#include <sndfile.h>

#include <vector>

namespace modhost {

namespace {

// Call open() once, write() for each block, then close(), which is where a failure to finish the
// file is reported. Integer samples reach libsndfile already rounded and clipped, so it has no
// such choice left to make.
class SndfileWriter : public WaveWriter {
public:
    ~SndfileWriter() override
    {
        // Still open only when close() was not reached, as after a failed write; the result is
        // dropped because a destructor must not throw.
        if (file)
            sf_close(file);
    }

    void open(const std::string& path, int32_t channels_, int32_t sampleRate, SampleFormat format_) override
    {
        checkWaveChannels(channels_);
        channels = channels_;
        format = format_;
        SF_INFO info{};
        info.channels = channels;
        info.samplerate = sampleRate;
        info.format = SF_FORMAT_WAV | (format == SampleFormat::pcm16   ? SF_FORMAT_PCM_16
                                       : format == SampleFormat::pcm24 ? SF_FORMAT_PCM_24
                                                                       : SF_FORMAT_FLOAT);
        file = sf_open(path.c_str(), SFM_WRITE, &info);
        // With no handle to ask, a null one gives the error of the failed open.
        if (!file)
            throw Error(ErrorKind::output, std::string("cannot create the file: ") + sf_strerror(nullptr));
        // libsndfile adds a PEAK chunk to float files by default, and it holds a time stamp, so
        // equal renders would differ in their bytes. It has to be turned off before the first
        // write.
        sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    }

    void write(const float* interleaved, int32_t frames) override
    {
        // Checked before anything is converted or written, so a refused block leaves the file and
        // the count as they were.
        checkWaveData((framesWritten + static_cast<uint64_t>(frames)) * bytesPerSample(format) *
                      static_cast<uint64_t>(channels));
        const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(channels);
        sf_count_t   written = 0;
        switch (format) {
        case SampleFormat::pcm16:
            shorts.resize(samples);
            for (size_t i = 0; i < samples; ++i)
                shorts[i] = quantize16(interleaved[i]);
            written = sf_writef_short(file, shorts.data(), frames);
            break;
        case SampleFormat::pcm24:
            // libsndfile keeps the top 24 bits of each int.
            ints.resize(samples);
            // Shifted as unsigned to keep clear of shifting a negative number: -1.0 gives
            // -8388608, or 0xFF800000, and becomes 0x80000000.
            for (size_t i = 0; i < samples; ++i)
                ints[i] = static_cast<int32_t>(static_cast<uint32_t>(quantize24(interleaved[i])) << 8);
            written = sf_writef_int(file, ints.data(), frames);
            break;
        case SampleFormat::float32:
            // Floats go out as they are, even beyond full scale.
            written = sf_writef_float(file, interleaved, frames);
            break;
        }
        // The sf_writef calls count frames, not samples: 512 stereo frames answer 512.
        if (written != frames)
            throw Error(ErrorKind::output, std::string("write failed: ") + sf_strerror(file));
        framesWritten += static_cast<uint64_t>(frames);
    }

    void close() override
    {
        const int result = sf_close(file);
        // The handle is gone even when closing failed, so it is cleared before the throw;
        // otherwise the destructor would close it twice.
        file = nullptr;
        if (result != 0)
            throw Error(ErrorKind::output, std::string("closing the file failed: ") + sf_error_number(result));
    }

private:
    SNDFILE*             file = nullptr;
    int32_t              channels = 0;
    SampleFormat         format = SampleFormat::pcm24;
    uint64_t             framesWritten = 0;
    // Conversion buffers kept between calls, so blocks of one size allocate only once.
    std::vector<int16_t> shorts;
    std::vector<int32_t> ints;
};

}  // namespace

std::unique_ptr<WaveWriter> makeWaveWriter()
{
    return std::make_unique<SndfileWriter>();
}

}  // namespace modhost
