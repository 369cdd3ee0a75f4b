#include "lv2/tapedeck/FileCheck.h"

#include "lv2/tapedeck/PlayerHost.h"

#include <fstream>
#include <initializer_list>

namespace lv2 {

using Pin = PlayerHost::Pin;

FileVerdict checkFile(const std::string& path, double sampleRate)
{
    if (!std::ifstream(path, std::ios::binary))
        return FileVerdict::missing;
    const std::unique_ptr<PlayerHost> probe = PlayerHost::open(sampleRate, 1);
    if (!probe)
        return FileVerdict::unplayable;
    for (Pin pin : {Pin::pinRewind, Pin::pinFilePos, Pin::pinStartAdj, Pin::pinEndAdj, Pin::pinPitch})
        probe->buffer(pin)[0] = probe->defaultValue(pin);
    probe->buffer(Pin::pinGate)[0] = 1.0f;
    probe->setFileName(path);
    probe->run(1);
    return probe->buffer(Pin::pinPlayLength)[0] > 0.0f ? FileVerdict::playable : FileVerdict::unplayable;
}

}  // namespace lv2
