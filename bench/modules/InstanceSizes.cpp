#include "bench/modules/InstanceSizes.h"

#include "bandstack/EqualizerModule.h"
#include "bandstack/Plug.h"
#include "tapedeck/FilePlayerModule.h"
#include "tapedeck/PitchTable.h"
#include "tapedeck/Plug.h"
#include "tapedeck/WaveFile.h"

#include <cstdio>

namespace bench {

std::string instanceSizesJson(const char* flavour)
{
    using bandstack::EqualizerModule;
    using tapedeck::FilePlayerModule;

    // The equalizer: its object (sections and pin state inside), one plug per pin from open on.
    const size_t eqObject = sizeof(EqualizerModule);
    const size_t eqSections = sizeof(bandstack::BiquadSection) * bandstack::chainLength;
    // Pin variables, then settings and remembered pin values: three floats per band each.
    const size_t eqPinState =
        sizeof(float*) * EqualizerModule::pinCount + 2 * 3 * sizeof(float) * bandstack::chainLength;
    const size_t eqPlugs = sizeof(bandstack::Plug) * EqualizerModule::pinCount;

    // The player: its object, one plug per pin, the two windows, the reader and its buffer of at
    // most one window of stereo frames (4 bytes a frame at 16 bits, 6 at 24).
    const size_t playerObject = sizeof(FilePlayerModule);
    const size_t playerPlugs = sizeof(tapedeck::Plug) * FilePlayerModule::pinCount;
    const size_t windows = 2 * sizeof(float) * tapedeck::SampleWindow::windowFrames;
    const size_t reader = sizeof(tapedeck::WaveFile);
    const size_t readBuffer16 = 4 * tapedeck::SampleWindow::windowFrames,
                 readBuffer24 = 6 * tapedeck::SampleWindow::windowFrames;
    const size_t pitchTable = sizeof(float) * tapedeck::PitchTable::entryCount;

    char text[1024];
    std::snprintf(text, sizeof text,
                  "{\"workload\": \"sizes\", \"flavour\": \"%s\", "
                  "\"bandstack\": {\"object\": %zu, \"sections\": %zu, \"pin_state\": %zu, \"plugs\": %zu, "
                  "\"total\": %zu}, "
                  "\"tapedeck\": {\"object\": %zu, \"plugs\": %zu, \"windows\": %zu, \"reader\": %zu, "
                  "\"read_buffer_16\": %zu, \"read_buffer_24\": %zu, \"total_16\": %zu, \"total_24\": %zu, "
                  "\"shared_pitch_table\": %zu}}",
                  flavour, eqObject, eqSections, eqPinState, eqPlugs, eqObject + eqPlugs, playerObject, playerPlugs,
                  windows, reader, readBuffer16, readBuffer24,
                  playerObject + playerPlugs + windows + reader + readBuffer16,
                  playerObject + playerPlugs + windows + reader + readBuffer24, pitchTable);
    return text;
}

}  // namespace bench
