/*
 * Keeps a position that blend moves one step a sample toward the target, so a switch in mid-fade
 * turns back from the mix it had reached, without a jump.
 */
#include "lv2/bandstack/BypassFade.h"

#include <algorithm>

namespace lv2 {

// At least 1, because blend divides by the length.
BypassFade::BypassFade(int32_t fadeLength) : length(std::max(fadeLength, 1)), position(length) {}

void BypassFade::fadeTo(bool enabled)
{
    target = enabled;
}

void BypassFade::jumpTo(bool enabled)
{
    target = enabled;
    position = enabled ? length : 0;
}

void BypassFade::blend(const float* dry, float* wet, int32_t count)
{
    if (enabledThrough())
        return;
    const int32_t step = target ? 1 : -1;
    const int32_t end = target ? length : 0;
    for (int32_t i = 0; i < count; ++i) {
        if (position == end) {
            if (!target)
                std::copy(dry + i, dry + count, wet + i);
            return;
        }
        // Stepping comes before mixing: from bypassed with length 4, the shares are 0.25, 0.5,
        // 0.75 and 1.
        position += step;
        const double wetShare = static_cast<double>(position) / length;
        wet[i] = static_cast<float>(wet[i] * wetShare + dry[i] * (1.0 - wetShare));
    }
}

}  // namespace lv2
