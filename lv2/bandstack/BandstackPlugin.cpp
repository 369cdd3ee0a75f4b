#include "lv2/bandstack/BandstackPlugin.h"

#include "bandstack/ControlUnits.h"

#include <lv2/core/lv2_util.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace lv2 {

namespace {

// The equalizer's buffers hold this many samples; longer blocks go to it in pieces.
constexpr int32_t blockCapacity = 1024;
// A bypass fades over 10 ms: no step, and no more delay than a hand on the switch notices.
constexpr double fadeSeconds = 0.010;

// A switch port's value as a choice: on from one half up; a value that is not a number, or a
// port not connected, leaves `current` as it is.
bool switchedOn(const void* port, bool current)
{
    const auto* const value = static_cast<const float*>(port);
    return value && !std::isnan(*value) ? *value >= 0.5f : current;
}

}  // namespace

template <int32_t channels>
BandstackPlugin<channels>* BandstackPlugin<channels>::create(double sampleRate, const LV2_Feature* const* features)
{
    LV2_Log_Logger            logger{};
    LV2_URID_Map*             map = nullptr;
    const LV2_Inline_Display* queueDraw = nullptr;
    lv2_features_query(features, LV2_LOG__log, &logger.log, false, LV2_URID__map, &map, false,
                       LV2_INLINEDISPLAY__queue_draw, &queueDraw, false, nullptr);
    // The log names its message types by URID: without a map it cannot be used.
    if (!map)
        logger.log = nullptr;
    lv2_log_logger_set_map(&logger, map);
    return new (std::nothrow) BandstackPlugin(sampleRate, logger, queueDraw);
}

template <int32_t channels>
BandstackPlugin<channels>::BandstackPlugin(double sampleRate, const LV2_Log_Logger& logger_,
                                           const LV2_Inline_Display* queueDraw_)
    : rate(sampleRate), logger(logger_), queueDraw(queueDraw_),
      fade(static_cast<int32_t>(std::lround(sampleRate * fadeSeconds)))
{
    bandOn.fill(true);
    // Until the first block, the display draws every band at 0 dB: a flat line.
    for (std::atomic<float>& pin : shownPins)
        pin.store(0.0f);
}

template <int32_t channels>
void BandstackPlugin<channels>::connect(uint32_t port, void* data)
{
    if (port < portCount)
        ports[port] = data;
}

// Fresh equalizers for every activation, their filters cleared; the bypass starts where its
// control stands, without a fade.
template <int32_t channels>
void BandstackPlugin<channels>::activate()
{
    for (int32_t channel = 0; channel < channels; ++channel) {
        equalizers[channel] = EqualizerHost::open(rate, blockCapacity);
        dry[channel].assign(blockCapacity, 0.0f);
        if (!equalizers[channel])
            lv2_log_error(&logger, "bandstack: the equalizer made no instance; the output is silent\n");
    }
    fade.jumpTo(switchedOn(ports[enabledPort], true));
    pinsUnsent = true;
}

template <int32_t channels>
void BandstackPlugin<channels>::deactivate()
{
    for (std::unique_ptr<EqualizerHost>& equalizer : equalizers)
        equalizer.reset();
}

// Every control pin whose value moved since the last block goes to the equalizers, whatever that
// value; a control that is not a number, or not connected, is left where it was. A band switched
// off has its gain pin at 0 dB, as the module's own flat band.
template <int32_t channels>
void BandstackPlugin<channels>::sendControls()
{
    for (int32_t band = 0; band < bandCount; ++band)
        bandOn[band] = switchedOn(ports[firstBandOn + static_cast<uint32_t>(band)], bandOn[band]);
    bool moved = false;
    for (int32_t pin = EqualizerHost::Equalizer::firstControlPin; pin <= EqualizerHost::Equalizer::lastControlPin; ++pin) {
        const auto* const control = static_cast<const float*>(ports[static_cast<size_t>(pin)]);
        float&            sent = pinsSent[static_cast<size_t>(pin - 1)];
        if (!control || std::isnan(*control))
            continue;
        const int32_t band = (pin - 1) / 3;
        const float   value = pin == gainPinOf(band) && !bandOn[band] ? bandstack::gainToPin(0.0f)
                                                                      : bandstack::controlToPin(pin, *control);
        if (!pinsUnsent && std::memcmp(&value, &sent, sizeof value) == 0)
            continue;
        for (const std::unique_ptr<EqualizerHost>& equalizer : equalizers)
            equalizer->setControl(pin, value);
        sent = value;
        shownPins[static_cast<size_t>(pin - 1)].store(value, std::memory_order_relaxed);
        moved = true;
    }
    pinsUnsent = false;
    const bool bypassed = !switchedOn(ports[enabledPort], !shownBypassed.load(std::memory_order_relaxed));
    if (bypassed != shownBypassed.load(std::memory_order_relaxed)) {
        shownBypassed.store(bypassed, std::memory_order_relaxed);
        moved = true;
    }
    fade.fadeTo(!bypassed);
    if (moved && queueDraw)
        queueDraw->queue_draw(queueDraw->handle);
}

// One piece of a channel: the equalizer's output, blended with the input while the bypass fades
// or holds. The input is kept aside first, since the host may give one buffer for both.
template <int32_t channels>
void BandstackPlugin<channels>::filter(int32_t channel, uint32_t start, int32_t count)
{
    const uint32_t    inputPort = channel == 0 ? firstInput : secondInput;
    const uint32_t    outputPort = channel == 0 ? firstOutput : secondOutput;
    const auto* const in = static_cast<const float*>(ports[inputPort]) + start;
    auto* const       out = static_cast<float*>(ports[outputPort]) + start;
    const bool        fading = !fade.enabledThrough();
    if (fading)
        std::copy(in, in + count, dry[channel].begin());
    equalizers[channel]->process(in, out, count);
    if (fading)
        fade.blend(dry[channel].data(), out, count);
}

template <int32_t channels>
void BandstackPlugin<channels>::run(uint32_t sampleCount)
{
    bool ready = true;
    for (int32_t channel = 0; channel < channels; ++channel) {
        ready = ready && equalizers[channel] && ports[channel == 0 ? firstInput : secondInput];
        ready = ready && ports[channel == 0 ? firstOutput : secondOutput];
    }
    if (!ready) {
        for (uint32_t port : {firstOutput, secondOutput}) {
            auto* const out = port < portCount ? static_cast<float*>(ports[port]) : nullptr;
            if (out)
                std::fill(out, out + sampleCount, 0.0f);
        }
        return;
    }
    sendControls();
    // The fade steps once a sample of the block, whichever channel it blends: each channel's
    // piece replays the same steps from a copy.
    for (uint32_t start = 0; start < sampleCount;) {
        const int32_t    count = static_cast<int32_t>(std::min<uint32_t>(blockCapacity, sampleCount - start));
        const BypassFade before = fade;
        for (int32_t channel = 0; channel < channels; ++channel) {
            fade = before;
            filter(channel, start, count);
        }
        start += static_cast<uint32_t>(count);
    }
}

template <int32_t channels>
LV2_Inline_Display_Image_Surface* BandstackPlugin<channels>::render(uint32_t width, uint32_t maxHeight)
{
    std::array<float, controlCount> pins;
    for (size_t i = 0; i < pins.size(); ++i)
        pins[i] = shownPins[i].load(std::memory_order_relaxed);
    return display.render(pins, static_cast<float>(rate), shownBypassed.load(std::memory_order_relaxed), width,
                          maxHeight);
}

template class BandstackPlugin<1>;
template class BandstackPlugin<2>;

}  // namespace lv2
