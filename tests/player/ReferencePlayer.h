// The player written plainly, one sample at a time and every field in memory: the model that the
// built module must match bit for bit whatever is done to make its engine fast. It keeps the
// module's state, loads files through the same reader, takes the same settings changes and
// predicts the requests the module makes of the host while it processes.
#pragma once

#include "tapedeck/WaveFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace playertest {

struct ModelRequest {
    int32_t opcode;
    int32_t index;
    int32_t value;
};

// Buffers of one process call, indexed from element 0 of the host's buffers.
struct ModelPins {
    const float* gate;
    const float* rewind;
    const float* filePos;
    const float* startAdj;
    const float* endAdj;
    const float* pitch;
    float*       left;
    float*       right;
    float*       filePosOut;
    float*       playLength;
};

class ReferencePlayer {
public:
    // As opened by a host at `sampleRate` with blocks of `blockSize`.
    ReferencePlayer(float sampleRate, int32_t blockSize);

    // A pin-status event for pin `pin` with `status`, after the host wrote the pin's new value:
    // an enumeration index for pins 7 to 11 (ignored otherwise) or the file name for pin 2.
    void pinEvent(int32_t pin, int32_t status, int16_t enumValue = 0, const std::string& fileName = {});

    // One call of the installed process routine; answers the requests it makes of the host.
    std::vector<ModelRequest> process(const ModelPins& pins, int32_t bufferOffset, int32_t sampleCount);

private:
    enum class Routine { noRepeat, repeat, statics };

    void play(bool repeating, const ModelPins& pins, int32_t bufferOffset, int32_t sampleCount);
    void countSilentSample();
    void fetchFrame(double p, float* left, float* right);
    void refillForward(int32_t h, double f, float* left, float* right);
    void refillBackward(int32_t h, double f, float* left, float* right);
    void endOfData(int32_t h, float* left, float* right);
    void loadFile(const std::string& name);
    void changeDirection();
    void selectRoutine();
    void setRoutine(Routine next);

    std::vector<float> pitchTable;
    std::vector<ModelRequest> requests;
    int32_t statuses[12] = {};
    Routine routine = Routine::noRepeat;
    int32_t blockSize;

    double  startFrame = 0.0;
    double  lastFrameIndex = 0.0;
    double  endFrame = 1.0;
    double  position = 0.0;
    double  increment = 1.0;
    double  playLength = 0.0;
    double  lengthScale = 0.0;
    float   prevRewind = 0.0f;
    int16_t rewindMode = 0;
    int16_t playDirection = 0;
    float   prevGate = 0.0f;
    int16_t gateMode = 0;
    uint8_t playing = 0;
    float   lastFilePos = 0.0f;
    int16_t useFileLoop = 0;
    double  loopStart = 0.0;
    double  loopEnd = 0.0;
    float   lastPitch = 0.5f;
    double  rateRatio = 1.0;
    double  hostRate;

    int32_t windowStart = 0;
    int32_t windowEnd = 0;
    std::vector<float> windowL;
    std::vector<float> windowR;
    bool    seamHeld = false;

    int32_t frameCount = 0;
    std::unique_ptr<tapedeck::WaveFile> waveFile;
    double  positionScale = 0.0;
    int32_t idleCount = 0;
    int32_t blockSizeAtOpen;
    int32_t fileRate = 0;
    int16_t repeat = 1;
};

}  // namespace playertest
