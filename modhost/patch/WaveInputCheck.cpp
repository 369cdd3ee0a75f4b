/*
 * Parses the file with the player's reader and returns that reader's own refusal text.
 */
#include "modhost/patch/WaveInputCheck.h"

#include "tapedeck/WaveFile.h"

namespace modhost {

std::string waveFileFault(const std::string& nativeName, int32_t& sampleRate)
{
    tapedeck::WaveFile wave;
    const int32_t      result = wave.parse(nativeName.c_str());
    char               refusal[tapedeck::WaveFile::refusalSize];
    wave.describeRefusal(result, refusal);
    // On a refusal the caller's sampleRate is left as it was.
    if (result == tapedeck::WaveFile::parseUsable)
        sampleRate = wave.formatSampleRate();
    return refusal;
}

}  // namespace modhost
