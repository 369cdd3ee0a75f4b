// The bypass's crossfade between the input (bypassed) and the equalizer's output (enabled): linear
// over a fixed number of samples, so that switching moves the output by at most the difference of
// the two over that many samples each sample. Enabled through and through, the output is the
// equalizer's untouched; bypassed through and through, it is the input.
#pragma once

#include <cstdint>

namespace lv2 {

class BypassFade {
public:
    explicit BypassFade(int32_t fadeLength);

    // Where the next samples fade to; `jumpTo` goes there at once, as at activation.
    void fadeTo(bool enabled);
    void jumpTo(bool enabled);

    bool enabledThrough() const { return target && position == length; }

    // Blends `dry` (the input) into `wet` (the equalizer's output), `count` samples, one step of
    // the fade a sample; nothing is touched while enabled through and through.
    void blend(const float* dry, float* wet, int32_t count);

private:
    int32_t length;    // samples of a whole fade
    int32_t position;  // 0 is bypassed, length enabled
    bool    target = true;
};

}  // namespace lv2
