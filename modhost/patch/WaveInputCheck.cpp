#include "modhost/patch/WaveInputCheck.h"

#include "tapedeck/WaveFile.h"

namespace modhost {

namespace {

constexpr uint16_t integerPcm = 1;
constexpr uint16_t ieeeFloat = 3;

// The first reason the format gate would give, in its own order of checks.
std::string formatFault(const tapedeck::WaveFile& wave)
{
    const uint16_t code = wave.formatCode();
    const uint16_t bits = wave.formatBits();
    const uint16_t channels = wave.formatChannels();
    if (code == 0 && bits == 0 && channels == 0)
        return "has a damaged fmt chunk";
    if (code == ieeeFloat)
        return "holds " + std::to_string(bits) + "-bit float samples";
    if (code != integerPcm)
        return "holds samples of format code " + std::to_string(code) + ", not integer PCM";
    if (channels != 1 && channels != 2)
        return "has " + std::to_string(channels) + " channels";
    if (bits != 16 && bits != 24)
        return "holds " + std::to_string(bits) + "-bit samples";
    return "has a damaged fmt chunk";
}

}  // namespace

std::string waveFileFault(const std::string& nativeName, int32_t& sampleRate)
{
    tapedeck::WaveFile wave;
    switch (wave.parse(nativeName.c_str())) {
    case tapedeck::WaveFile::parseUsable:
        sampleRate = wave.formatSampleRate();
        return {};
    case tapedeck::WaveFile::parseOpenFailed:
        return "cannot be opened";
    case tapedeck::WaveFile::parseNotWave:
        return "is not a WAVE file";
    case tapedeck::WaveFile::parseFormatRefused:
        return formatFault(wave);
    case tapedeck::WaveFile::parseChunksDamaged:
        return "has a damaged chunk list (no fmt chunk before the data, or no data)";
    default:
        return "cannot be read";
    }
}

}  // namespace modhost
