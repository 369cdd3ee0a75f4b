// The five-band equalizer: a low shelf, three peaks and a high shelf in series on one input, each
// band with frequency, shape and gain pins. Control pins are sampled once per processing call, at
// its first sample, and a band is redesigned only when one of its pins changed.
#pragma once

#include "bandstack/BiquadSection.h"
#include "bandstack/EntryModuleBase.h"
#include "bandstack/SectionChain.h"

#include <cstdint>

namespace bandstack {

class EqualizerModule : public EntryModuleBase {
public:
    // The pins, numbered as the module describes them: the audio input, the fifteen controls
    // (frequency, shape and gain of each band, low shelf first), the audio output.
    static constexpr int32_t pinCount = 17;
    static constexpr int32_t inputPin = 0;
    static constexpr int32_t firstControlPin = 1;
    static constexpr int32_t lastControlPin = 15;
    static constexpr int32_t outputPin = 16;

    // The frequency and shape pin values each band is designed from at open, low shelf first: a
    // pin is applied only once it differs from 0.0, so a band whose pins stay at 0.0 keeps these.
    struct BandStartUp {
        float frequencyPin;
        float shapePin;
    };
    static constexpr BandStartUp bandStartUp[chainLength] = {
        {0.3f, 0.8f}, {0.4f, 0.3f}, {0.4f, 0.3f}, {0.4f, 0.3f}, {0.6f, 0.8f},
    };

    explicit EqualizerModule(host::HostCallback hostCallback);

    // After every pin update: the output's status is the largest of the sixteen inputs' statuses,
    // reported at the current sample clock whether it changed or not.
    int32_t onPlugStateChange(Plug* plug) noexcept override;
    // Open: builds the plugs, takes the sample rate for good (until the next open), silences
    // the sections and designs every band from its initial settings (with a rate that is not a
    // positive finite number the bands pass the input through until the next open).
    void open() noexcept override;
    bool getModuleInfo(host::ModuleProperties* properties) noexcept override;
    bool getPinProperties(int32_t index, host::PinDescription* description) noexcept override;

    // The process routine: `sampleCount` samples from `bufferOffset` of every pin buffer.
    virtual void processAudio(int32_t bufferOffset, int32_t sampleCount) noexcept;

    // The coefficients band `band` (0 to 4, low shelf first) has once its frequency, shape and gain
    // pins read these values at `sampleRate`, as processAudio designs it: for a host that draws the
    // response. A pin that has read 0.0 ever since open keeps the band's start-up setting instead,
    // which this does not know of.
    static BiquadSection designedBand(int32_t band, float frequencyPin, float shapePin, float gainPin,
                                      float sampleRate) noexcept;

private:
    // What a band's last design used (Hz, slope or octaves, dB).
    struct BandSettings {
        float frequency;
        float shape;
        float gainDb;
    };
    // The raw pin values the settings were last computed from.
    struct BandPinValues {
        float frequencyPin;
        float shapePin;
        float gainPin;
    };

    void updateBands(int32_t bufferOffset);
    void designBand(int32_t band);

    float*        pinBuffer[pinCount];  // written by the host: each pin's float sample buffer
    BiquadSection sections[chainLength];
    BandSettings  settings[chainLength];
    BandPinValues lastPinValues[chainLength];
    float         designSampleRate;
};

}  // namespace bandstack
