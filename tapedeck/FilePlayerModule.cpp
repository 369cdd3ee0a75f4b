#include "tapedeck/FilePlayerModule.h"

#include "tapedeck/PitchTable.h"
#include "tapedeck/WaveFile.h"

#include <cmath>
#include <cstring>
#include <new>

namespace tapedeck {

platform::FpuMode FilePlayerModule::savedFpuMode;
platform::FpuMode FilePlayerModule::processingFpuMode;

FilePlayerModule::FilePlayerModule(host::HostCallback hostCallback, int32_t hostValue, Driving driving)
    : FileModuleBase(hostCallback, hostValue), driving(driving)
{
}

FilePlayerModule::~FilePlayerModule()
{
    delete waveFile;
    if (holdsPitchTable)
        PitchTable::release();
}

void FilePlayerModule::open() noexcept
{
    setProcessRoutine(ProcessRoutine{&processNoRepeat, {0, 0, 0}});
    FileModuleBase::open();
    blockSizeAtOpen = getBlockSize();
    hostRate = getSampleRate();

    // A second open keeps the windows and the table reference it already has.
    window.allocate();

    savedFpuMode = platform::currentFpuMode();
    processingFpuMode = platform::truncatingFpuMode(savedFpuMode);

    if (!holdsPitchTable) {
        PitchTable::acquire();
        holdsPitchTable = true;
    }
}

void FilePlayerModule::onPlugStateChange(Plug* plug) noexcept
{
    if (plug->getIndex() == pinWaveFile)
        loadFile();
    else if (plug->getIndex() == pinDirection)
        changeDirection();
    selectProcessRoutine();
    reportOutputs(host::pinStatusRunning);
}

void FilePlayerModule::loadFile()
{
    delete waveFile;
    waveFile = nullptr;

    // The host copies the text with or without a terminating zero. A name that fills the whole
    // buffer may have lost its end, so it is refused rather than cut: a shortened name could
    // open some other file.
    std::memset(fileName, 0, sizeof fileName);
    hostRequest(host::HostOpcode::getPinText, pinWaveFile, fileNameSize, fileName);
    const bool nameFits = fileName[fileNameSize - 1] == '\0';
    fileName[fileNameSize - 1] = '\0';

    position = 0.0;
    window.empty();
    lastFrameIndex = 0.0;
    playing = 0;
    positionScale = 0.0;
    frameCount = 0;
    lastPitch = 0.0f;  // the engine recomputes the speed for the new file's rate

    waveFile = new (std::nothrow) WaveFile;
    if (!waveFile || !nameFits || waveFile->parse(fileName) != WaveFile::parseUsable)
        return;

    const int32_t frames = waveFile->countFrames();
    frameCount = frames > 0 ? frames : 0;
    if (frameCount > 1) {
        lastFrameIndex = frameCount - 1.0;
        positionScale = 1.0 / (frameCount - 1.0);
    }

    // Play Length keeps meaning the same time until the engine next computes the speed.
    const int32_t oldRate = fileRate;
    fileRate = waveFile->formatSampleRate();
    if (oldRate != fileRate && fileRate != 0)
        lengthScale *= static_cast<double>(oldRate) / fileRate;
    rateRatio = hostRate > 0.0 && std::isfinite(hostRate) ? fileRate / hostRate : 1.0;

    loopStart = waveFile->firstLoopStart();
    loopEnd = waveFile->firstLoopEnd();
    if (loopEnd <= 0.0)
        loopEnd = lastFrameIndex;
}

void FilePlayerModule::changeDirection()
{
    if ((playDirection == reverse && increment > 0.0) || (playDirection == forward && increment < 0.0))
        increment = -increment;
    if (position < startFrame)
        position = startFrame;
    if (position > endFrame)
        position = endFrame;
}

void FilePlayerModule::selectProcessRoutine()
{
    int32_t highest = host::pinStatusChanged;
    for (int32_t pin = pinGate; pin <= pinGateMode; ++pin) {
        const Plug* plug = plugAt(pin);
        if (plug && plug->getStatus() > highest)
            highest = plug->getStatus();
    }
    ProcessEntry routine = &processStatic;
    if (highest >= host::pinStatusRunning)
        routine = repeat ? &processRepeat : &processNoRepeat;
    setProcessRoutine(ProcessRoutine{routine, {0, 0, 0}});
}

// Tells the host how the outputs will change, stamped with the host's clock. Outputs the host
// built no plug for are left out.
void FilePlayerModule::reportOutputs(int32_t status)
{
    for (int32_t pin = pinOutputL; pin <= pinPlayLength; ++pin) {
        if (!plugAt(pin))
            continue;
        const int32_t clock = hostRequest(host::HostOpcode::getSampleClock, 0, 0, nullptr);
        void* const   stamp = reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(clock)));
        hostRequest(host::HostOpcode::setPinStatus, pin, status, stamp);
    }
}

int32_t MODULE_CDECL FilePlayerModule::processStatic(void* object, int32_t bufferOffset, int32_t sampleCount) noexcept
{
    auto* self = static_cast<FilePlayerModule*>(object);
    if (self->repeat)
        processRepeat(object, bufferOffset, sampleCount);
    else
        processNoRepeat(object, bufferOffset, sampleCount);

    if (self->idleCount <= static_cast<int64_t>(self->getBlockSize()) + 1000)
        return 0;
    self->idleCount = 0;
    self->reportOutputs(host::pinStatusChanged);
    self->hostRequest(host::HostOpcode::sleep, 0, 0, nullptr);
    return 0;
}

}  // namespace tapedeck
