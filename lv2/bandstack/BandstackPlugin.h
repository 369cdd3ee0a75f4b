// bandstack as an LV2 plug-in, mono or stereo: one equalizer module a channel, each driven through
// its own binding by EqualizerHost, all of them given the same fifteen controls in Hz, slope,
// octaves and dB turned into pin values. Around the module: a bypass that crossfades between the
// input and the equalizer's output, a switch a band that sets its gain pin to 0 dB, and the
// response curve for a host's inline display. Ports: BandstackPorts.h.
#pragma once

#include "lv2/bandstack/BandstackPorts.h"
#include "lv2/bandstack/BypassFade.h"
#include "lv2/bandstack/EqualizerHost.h"
#include "lv2/bandstack/InlineDisplay.h"

#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace lv2 {

template <int32_t channels>
class BandstackPlugin {
public:
    static_assert(channels == 1 || channels == 2);
    static constexpr uint32_t portCount = channels == 1 ? monoPortCount : stereoPortCount;

    static BandstackPlugin* create(double sampleRate, const LV2_Feature* const* features);

    // The LV2 operations, each called when the plug-in interface says (common/PluginEntries.h).
    void connect(uint32_t port, void* data);
    void activate();
    void deactivate();
    void run(uint32_t sampleCount);

    // The inline display's picture of the controls the equalizer has; on the host's drawing
    // thread, beside run.
    LV2_Inline_Display_Image_Surface* render(uint32_t width, uint32_t maxHeight);

private:
    static constexpr int32_t controlCount = EqualizerHost::Equalizer::lastControlPin;  // pins 1 to 15

    BandstackPlugin(double sampleRate, const LV2_Log_Logger& logger, const LV2_Inline_Display* queueDraw);
    void sendControls();
    void filter(int32_t channel, uint32_t start, int32_t count);

    const double                                         rate;
    LV2_Log_Logger                                       logger;
    const LV2_Inline_Display*                            queueDraw;  // null without the host's feature
    std::array<void*, portCount>                         ports{};
    std::array<std::unique_ptr<EqualizerHost>, channels> equalizers;  // while active
    std::array<std::vector<float>, channels>             dry;         // a piece's input, while it fades
    BypassFade                                           fade;
    std::array<bool, bandCount>                          bandOn;
    std::array<float, controlCount>                      pinsSent{};  // each control pin as the equalizers have it
    bool                                                 pinsUnsent = true;
    // What the display draws, written by run and read by render.
    std::array<std::atomic<float>, controlCount> shownPins;
    std::atomic<bool>                            shownBypassed{false};
    InlineDisplay                                display;
};

}  // namespace lv2
