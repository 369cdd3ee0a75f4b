// bandstack as an LV2 plug-in: the equalizer module driven through its own binding by
// EqualizerHost, with its fifteen controls in Hz, slope, octaves and dB turned into pin values.
// Port i is the equalizer's pin i.
#pragma once

#include "lv2/bandstack/EqualizerHost.h"

#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>

#include <array>
#include <memory>

namespace lv2 {

class BandstackPlugin {
public:
    static constexpr uint32_t portCount = EqualizerHost::pinCount;

    static BandstackPlugin* create(double sampleRate, const LV2_Feature* const* features);

    // The LV2 operations, each called when the plug-in interface says (common/PluginEntries.h).
    void connect(uint32_t port, void* data);
    void activate();
    void deactivate();
    void run(uint32_t sampleCount);

private:
    BandstackPlugin(double sampleRate, const LV2_Log_Logger& logger);

    const double                   rate;
    LV2_Log_Logger                 logger;
    std::array<void*, portCount>   ports{};
    std::unique_ptr<EqualizerHost> equalizer;       // while active
    std::array<float, portCount>   controlsSent{};  // each control's value as the equalizer has it
    bool                           controlsUnsent = true;
};

}  // namespace lv2
