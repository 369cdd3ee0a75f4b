#include "lv2/tapedeck/FileCheck.h"

#include "lv2/tapedeck/PlayerHost.h"
#include "platform/FileSystem.h"
#include "tapedeck/WaveFile.h"

#include <initializer_list>

namespace lv2 {

namespace {

using Pin = PlayerHost::Pin;

// A file the reader takes still plays silence with fewer than two frames: the player's Play
// Length stays 0 for it at the file's own speed.
bool playsAtAll(const std::string& path, double sampleRate)
{
    const std::unique_ptr<PlayerHost> probe = PlayerHost::open(sampleRate, 1);
    if (!probe)
        return false;
    for (Pin pin : {Pin::pinRewind, Pin::pinFilePos, Pin::pinStartAdj, Pin::pinEndAdj, Pin::pinPitch})
        probe->buffer(pin)[0] = probe->defaultValue(pin);
    probe->buffer(Pin::pinGate)[0] = 1.0f;
    probe->setFileName(path);
    probe->run(1);
    return probe->buffer(Pin::pinPlayLength)[0] > 0.0f;
}

}  // namespace

FileReport checkFile(const std::string& path, double sampleRate)
{
    FileReport report;
    report.refusal = platform::regularFileFault(path).words;
    if (!report.refusal.empty())
        return report;
    tapedeck::WaveFile wave;
    char               refusal[tapedeck::WaveFile::refusalSize];
    wave.describeRefusal(wave.parse(path.c_str()), refusal);
    report.refusal = refusal;
    if (!report.refusal.empty())
        return report;
    if (!playsAtAll(path, sampleRate)) {
        report.refusal = "holds fewer than two frames";
        return report;
    }
    const int32_t rate = wave.formatSampleRate();
    if (rate > sampleRate)
        report.note = "runs at " + std::to_string(rate) + " Hz, above the session's " +
                      std::to_string(static_cast<long>(sampleRate)) +
                      " Hz: the player skips through it without filtering first, so what it holds above " +
                      std::to_string(static_cast<long>(sampleRate / 2)) +
                      " Hz folds back as audible aliasing; resample the file to the session's rate";
    return report;
}

}  // namespace lv2
