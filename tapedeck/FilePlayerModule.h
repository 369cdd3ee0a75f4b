// The file player: sixteen pins, the WAVE file named on its text pin, and the playback engine
// that turns the inputs into a read position per sample.
#pragma once

#include "tapedeck/FileModuleBase.h"

#include <cstdint>

namespace tapedeck {

class WaveFile;

class FilePlayerModule : public FileModuleBase {
public:
    FilePlayerModule(host::HostCallback callback, int32_t hostValue);
    ~FilePlayerModule() override;

    bool getPinProperties(int32_t index, host::PinDescription* description) override;

    enum Pin : int32_t {
        pinGate = 0,
        pinRewind = 1,
        pinWaveFile = 2,
        pinFilePos = 3,
        pinStartAdj = 4,
        pinEndAdj = 5,
        pinPitch = 6,
        pinDirection = 7,
        pinRepeat = 8,
        pinUseFileLoop = 9,
        pinRewindMode = 10,
        pinGateMode = 11,
        pinOutputL = 12,
        pinOutputR = 13,
        pinFilePosOut = 14,
        pinPlayLength = 15,
        pinCount = 16,
    };

    static constexpr int32_t fileNameSize = 300;

private:
    // Pin variables, written by the host.
    float* gateIn;
    float* rewindIn;
    float* filePosIn;
    float* startAdjIn;
    float* endAdjIn;
    float* pitchIn;
    float* outL;
    float* outR;
    float* filePosOut;
    float* playLengthOut;

    // Playback engine.
    double  startFrame = 0.0;
    double  lastFrameIndex = 0.0;
    double  endFrame = 1.0;
    double  position = 0.0;
    double  increment = 1.0;
    double  playLength = 0.0;
    double  lengthScale = 0.0;
    float   prevRewind = 0.0f;
    int16_t rewindMode = 0;      // 0 Full, 1 File Pos
    int16_t playDirection = 0;   // 0 forward, 1 reverse
    float   prevGate = 0.0f;
    int16_t gateMode = 0;        // 0 Off/On, 1 Trigger
    uint8_t playing = 0;
    float   lastFilePos = 0.0f;
    int16_t useFileLoop = 0;     // 0 Off, 1 On
    double  loopStart = 0.0;
    double  loopEnd = 0.0;
    float   lastPitch = 0.5f;
    double  rateRatio = 1.0;
    double  hostRate = 44100.0;

    // Sample window.
    int32_t windowStart = 0;
    int32_t windowEnd = 0;
    float*  windowL = nullptr;
    float*  windowR = nullptr;

    int32_t   frameCount = 0;
    WaveFile* waveFile = nullptr;
    double    positionScale = 0.0;
    int32_t   idleCount = 0;
    int32_t   blockSizeAtOpen = 0;
    int32_t   fileRate = 0;
    int16_t   repeat = 1;        // 0 Off, 1 On
    char      fileName[fileNameSize];
    uint32_t  fileNamePin;       // the host's; never read
};

}  // namespace tapedeck
