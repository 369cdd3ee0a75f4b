// The file player: sixteen pins, the WAVE file named on its text pin, and the playback engine
// that turns the inputs into a read position per sample.
#pragma once

#include "platform/FpuMode.h"
#include "tapedeck/FileModuleBase.h"
#include "tapedeck/SampleWindow.h"

#include <cstdint>

namespace tapedeck {

class WaveFile;

class FilePlayerModule : public FileModuleBase {
public:
    // How the engine runs through a block. The module plays in steady runs; one full step per
    // sample gives the same bits, and is what the identity test holds the steady runs to.
    enum class Driving : uint8_t { steadyRuns, sampleBySample };

    FilePlayerModule(host::HostCallback hostCallback, int32_t hostValue, Driving driving = Driving::steadyRuns);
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

    // The values of the choice pins, as the host writes them into their variables. The engine
    // reads any other value as neither of them.
    enum PlayDirection : int16_t { forward = 0, reverse = 1 };
    enum RewindMode : int16_t { rewindFull = 0, rewindFilePos = 1 };
    enum GateMode : int16_t { gateOffOn = 0, gateTrigger = 1 };

    static constexpr int32_t fileNameSize = 300;

private:
    // The playback engine behind processNoRepeat (repeating false) and processRepeat: one block,
    // driven sample by sample or in steady runs, both through playSample.
    template <bool repeating>
    void play(int32_t bufferOffset, int32_t sampleCount);
    // The engine's step: sample k of every pin buffer. Answers whether it played the sample.
    template <bool repeating>
    bool playSample(int32_t k);
    template <bool repeating>
    void playEachSample(int32_t begin, int32_t end);
    template <bool repeating>
    void playSteadyRuns(int32_t begin, int32_t end);
    template <bool repeating>
    int32_t glide(int32_t k, int32_t heldEnd);
    int32_t heldAfter(int32_t k, int32_t end) const;
    bool    outputsFeedInputs(int32_t begin, int32_t end) const;

    // Without pin buffers, windows or pitch table the module cannot play: it writes silence.
    bool canPlay() const;
    void playSilence(int32_t bufferOffset, int32_t sampleCount);
    void countSilentSample();

    // The stereo frame at position p, interpolated, from the window; refills it from the file.
    void fetchFrame(double p, float* left, float* right);
    void endOfData(int32_t h);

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
    int16_t rewindMode = rewindFull;  // a RewindMode
    int16_t playDirection = forward;  // a PlayDirection
    float   prevGate = 0.0f;
    int16_t gateMode = gateOffOn;  // a GateMode
    uint8_t playing = 0;
    float   lastFilePos = 0.0f;
    int16_t useFileLoop = 0;  // 0 Off, 1 On
    double  loopStart = 0.0;
    double  loopEnd = 0.0;
    float   lastPitch = 0.5f;
    double  rateRatio = 1.0;
    double  hostRate = 44100.0;

    SampleWindow window;

    int32_t   frameCount = 0;
    WaveFile* waveFile = nullptr;
    double    positionScale = 0.0;
    int32_t   idleCount = 0;
    int32_t   blockSizeAtOpen = 0;
    int32_t   fileRate = 0;
    int16_t   repeat = 1;  // 0 Off, 1 On
    char      fileName[fileNameSize];
    uint32_t  fileNamePin;  // the host's; never read

    bool          holdsPitchTable = false;
    const Driving driving;

    // Recorded at the latest open of any instance: the caller's settings, and the same with
    // every exception masked and rounding toward zero, under which the engine runs.
    static platform::FpuMode savedFpuMode;
    static platform::FpuMode processingFpuMode;
};

}  // namespace tapedeck
