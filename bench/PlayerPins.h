// The player's pins the benches drive through its exports, by index, as a host connects them.
#pragma once

#include <cstdint>

namespace benchpins {

enum PlayerPin : int32_t {
    gatePin = 0,
    rewindPin = 1,
    fileNamePin = 2,
    startAdjPin = 4,
    endAdjPin = 5,
    pitchPin = 6,
    directionPin = 7,
    repeatPin = 8,
    outLPin = 12
};

}  // namespace benchpins
