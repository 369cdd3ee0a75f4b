// play_resample RENDER.wav RATE BLOCK OUT.raw: what `modhost play` sends an output at RATE: the
// offline render, handed in blocks of BLOCK frames (the patch's block_size) to the same converter
// the player uses, written as interleaved 32-bit floats.
#include "modhost/play/RateConverter.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: play_resample RENDER.wav RATE BLOCK OUT.raw\n");
        return 2;
    }
    SF_INFO  info{};
    SNDFILE* in = sf_open(argv[1], SFM_READ, &info);
    if (!in) {
        std::fprintf(stderr, "play_resample: cannot read %s\n", argv[1]);
        return 1;
    }
    const auto         channels = static_cast<size_t>(info.channels);
    std::vector<float> render(static_cast<size_t>(info.frames) * channels);
    sf_readf_float(in, render.data(), info.frames);
    sf_close(in);

    modhost::RateConverter converter(info.samplerate, std::atof(argv[2]), channels);
    const auto             block = static_cast<size_t>(std::atol(argv[3]));
    std::vector<float>     converted;
    const auto             keep = [&](const std::vector<float>& out) {
        converted.insert(converted.end(), out.begin(), out.end());
    };
    for (size_t frame = 0; frame < static_cast<size_t>(info.frames); frame += block) {
        const size_t frames = std::min(block, static_cast<size_t>(info.frames) - frame);
        keep(converter.convert(&render[frame * channels], frames));
    }
    keep(converter.finish());

    FILE* out = std::fopen(argv[4], "wb");
    if (!out || std::fwrite(converted.data(), sizeof(float), converted.size(), out) != converted.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "play_resample: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
