// The benches' test file: 16-bit stereo WAVE of full-scale noise from a fixed generator, so that
// every run reads the same samples.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace benchpins {

inline bool writeNoiseWave(const std::string& path, int rate, int frames)
{
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    constexpr int    chunk = 256;
    std::vector<int> samples(2 * chunk);
    uint32_t         state = 1;
    for (int done = 0; done < frames; done += chunk) {
        for (int& s : samples) {
            state = state * 1664525u + 1013904223u;
            s = static_cast<int>(state);
        }
        sf_writef_int(file, samples.data(), frames - done < chunk ? frames - done : chunk);
    }
    sf_close(file);
    return true;
}

}  // namespace benchpins
