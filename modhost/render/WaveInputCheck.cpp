/*
 * Parses a wave file with the tapedeck reader and returns the reader's own description of the
 * outcome.
 */
#include "modhost/render/WaveInputCheck.h"

#include "tapedeck/WaveFile.h"

namespace modhost {

std::string waveFileFault(const std::string& nativeName)
{
    tapedeck::WaveFile wave;
    char               refusal[tapedeck::WaveFile::refusalSize];
    wave.describeRefusal(wave.parse(nativeName.c_str()), refusal);
    return refusal;
}

}  // namespace modhost
