// The sample rate and block size a module base keeps for its module, as both generations do.
#pragma once

#include <cstdint>

namespace host {

// Written by the host's setSampleRate and setBlockSize requests, read by the module when it
// opens. Neither base uses them itself.
struct BlockSettings {
    float   sampleRate = 44100.0f;  // Hz, until the host sets it
    int32_t blockSize = 1024;       // samples, until the host sets it
};

}  // namespace host
