/*
 * Tells a file that will not open from one the player refuses, by playing one sample through a
 * temporary PlayerHost that is closed on return.
 */
#include "lv2/tapedeck/FileCheck.h"

#include "lv2/tapedeck/PlayerHost.h"

#include <fstream>
#include <initializer_list>

namespace lv2 {

FileVerdict checkFile(const std::string& path, double sampleRate)
{
    if (!std::ifstream(path, std::ios::binary))
        return FileVerdict::missing;
    const std::unique_ptr<PlayerHost> probe = PlayerHost::open(sampleRate, 1);
    if (!probe)
        return FileVerdict::unplayable;
    // Opening fills the signal buffers with 0.0, so the pins' own defaults must be written in
    // before the run.
    for (PlayerHost::Pin pin :
         {PlayerHost::rewind, PlayerHost::filePos, PlayerHost::startAdj, PlayerHost::endAdj, PlayerHost::pitch})
        probe->buffer(pin)[0] = probe->defaultValue(pin);
    probe->buffer(PlayerHost::gate)[0] = 1.0f;
    probe->setFileName(path);
    probe->run(1);
    return probe->buffer(PlayerHost::playLength)[0] > 0.0f ? FileVerdict::playable : FileVerdict::unplayable;
}

}  // namespace lv2
