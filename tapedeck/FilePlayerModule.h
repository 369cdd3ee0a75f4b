// The file player: sixteen pins, the WAVE file named on its text pin, and the playback engine
// that turns the inputs into a read position per sample.
#pragma once

#include "platform/FpuMode.h"
#include "tapedeck/FileModuleBase.h"

#include <cstdint>

namespace tapedeck {

class WaveFile;

// A sample of a sample window between slot n and its partner n + 1, f of the way: the one
// interpolation of the player, for the window's refills and the engine's reads alike.
inline float interpolate(const float* window, int32_t n, double f)
{
    return static_cast<float>(window[n] + (window[n + 1] - window[n]) * f);
}

class FilePlayerModule : public FileModuleBase {
public:
    FilePlayerModule(host::HostCallback callback, int32_t hostValue);
    ~FilePlayerModule() override;

    // Open: installs the first routine, builds the plugs, takes the host's rate and block
    // size, allocates the sample windows and takes a reference to the shared pitch table.
    void open() noexcept override;
    // A pin-status event: loads the file (pin 2) or turns the play direction (pin 7), then
    // selects the process routine from the input statuses and reports the outputs as running.
    void onPlugStateChange(Plug* plug) noexcept override;
    bool getPinProperties(int32_t index, host::PinDescription* description) noexcept override;

    // The process routines the host calls through the record. Repeat Off plays inside the range
    // and stops at its ends; Repeat On wraps. The static routine runs one of them and puts the
    // module to sleep once it has been silent long enough.
    static int32_t MODULE_CDECL processNoRepeat(void* object, int32_t bufferOffset, int32_t sampleCount) noexcept;
    static int32_t MODULE_CDECL processRepeat(void* object, int32_t bufferOffset, int32_t sampleCount) noexcept;
    static int32_t MODULE_CDECL processStatic(void* object, int32_t bufferOffset, int32_t sampleCount) noexcept;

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
    static constexpr int32_t windowFrames = 1024;

private:
    // The per-sample engine behind processNoRepeat (repeating false) and processRepeat.
    template <bool repeating>
    void play(int32_t bufferOffset, int32_t sampleCount);
    // Without pin buffers, windows or pitch table the module cannot play: it writes silence.
    bool canPlay() const;
    void playSilence(int32_t bufferOffset, int32_t sampleCount);
    void countSilentSample();

    // The state the engine carries from sample to sample: in locals while a block plays, in the
    // fields between blocks.
    struct EngineState;

    // The stereo frame at position p, interpolated, from the window; refills it from the file.
    // The engine serves positions inside the window itself and calls this for the others.
    void fetchFrame(double p, float* left, float* right);
    void refillForward(int32_t h, double f, float* left, float* right);
    void refillBackward(int32_t h, double f, float* left, float* right);
    void endOfData(int32_t h, float* left, float* right);

    void loadFile();
    void changeDirection();
    void selectProcessRoutine();
    void reportOutputs(int32_t status);

    // Pin variables, written by the host.
    float* gateIn = nullptr;
    float* rewindIn = nullptr;
    float* filePosIn = nullptr;
    float* startAdjIn = nullptr;
    float* endAdjIn = nullptr;
    float* pitchIn = nullptr;
    float* outL = nullptr;
    float* outR = nullptr;
    float* filePosOut = nullptr;
    float* playLengthOut = nullptr;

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

    // Sample window: slot j holds frame windowStart + j; positions in [windowStart, windowEnd)
    // are served without reading, and the window never covers more than 1023 frames, so the
    // partner slot of every covered frame lies inside the buffers.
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

    // True while slot 1023 holds frame windowEnd, read from the file: only then may a forward
    // refill at windowEnd keep that frame instead of reading it again.
    bool seamHeld = false;
    bool holdsPitchTable = false;

    // Recorded at the latest open of any instance: the caller's settings, and the same with
    // every exception masked and rounding toward zero, under which the engine runs.
    static platform::FpuMode savedFpuMode;
    static platform::FpuMode processingFpuMode;
};

}  // namespace tapedeck
