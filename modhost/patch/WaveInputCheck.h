// Whether the player can use a WAVE file, asked of the player's own reader before a patch plays
// it: a file the reader refuses would otherwise play as silence.
#pragma once

#include <cstdint>
#include <string>

namespace modhost {

// Why the file named as the module will name it cannot be played, in words that follow its name
// ("is not a WAVE file", "holds 32-bit float samples", "has 3 channels", "has a damaged chunk
// list"), or empty when the reader accepts it; then `sampleRate` is the file's rate as the reader
// reads it. The file is opened once.
std::string waveFileFault(const std::string& nativeName, int32_t& sampleRate);

}  // namespace modhost
