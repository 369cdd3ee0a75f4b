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

}  // namespace

BandstackPlugin* BandstackPlugin::create(double sampleRate, const LV2_Feature* const* features)
{
    LV2_Log_Logger logger{};
    LV2_URID_Map*  map = nullptr;
    lv2_features_query(features, LV2_LOG__log, &logger.log, false, LV2_URID__map, &map, false, nullptr);
    // The log names its message types by URID: without a map it cannot be used.
    if (!map)
        logger.log = nullptr;
    lv2_log_logger_set_map(&logger, map);
    return new (std::nothrow) BandstackPlugin(sampleRate, logger);
}

BandstackPlugin::BandstackPlugin(double sampleRate, const LV2_Log_Logger& logger_) : rate(sampleRate), logger(logger_)
{
}

void BandstackPlugin::connect(uint32_t port, void* data)
{
    if (port < portCount)
        ports[port] = data;
}

// A fresh equalizer for every activation, its filters cleared.
void BandstackPlugin::activate()
{
    equalizer = EqualizerHost::open(rate, blockCapacity);
    if (!equalizer)
        lv2_log_error(&logger, "bandstack: the equalizer made no instance; the output is silent\n");
    controlsUnsent = true;
}

void BandstackPlugin::deactivate()
{
    equalizer.reset();
}

// Every control that moved since the last block goes to the equalizer as its pin value, whatever
// that value; a control that is not a number, or not connected, is left where it was.
void BandstackPlugin::run(uint32_t sampleCount)
{
    const auto* const in = static_cast<const float*>(ports[EqualizerHost::input]);
    auto* const       out = static_cast<float*>(ports[EqualizerHost::output]);
    if (!out)
        return;
    if (!equalizer || !in) {
        std::fill(out, out + sampleCount, 0.0f);
        return;
    }
    for (int32_t pin = EqualizerHost::firstControl; pin <= EqualizerHost::lastControl; ++pin) {
        const auto* const control = static_cast<const float*>(ports[static_cast<size_t>(pin)]);
        if (!control)
            continue;
        const float value = *control;
        if (std::isnan(value) || (!controlsUnsent && std::memcmp(&value, &controlsSent[pin], sizeof value) == 0))
            continue;
        equalizer->setControl(pin, bandstack::controlToPin(pin, value));
        controlsSent[pin] = value;
    }
    controlsUnsent = false;

    for (uint32_t start = 0; start < sampleCount;) {
        const int32_t count = static_cast<int32_t>(std::min<uint32_t>(blockCapacity, sampleCount - start));
        equalizer->process(in + start, out + start, count);
        start += static_cast<uint32_t>(count);
    }
}

}  // namespace lv2
