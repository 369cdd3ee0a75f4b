#include "lv2/tapedeck/Envelope.h"

#include <algorithm>

namespace lv2 {

namespace {

float stepOf(double samples)
{
    return samples >= 1.0 ? static_cast<float>(1.0 / samples) : 1.0f;
}

}  // namespace

void Envelope::setTimes(double riseSamples, double fallSamples)
{
    riseStep = stepOf(riseSamples);
    fallStep = stepOf(fallSamples);
}

void Envelope::attack()
{
    now = rising;
}

void Envelope::release()
{
    if (now != silent)
        now = falling;
}

void Envelope::open()
{
    now = full;
    value = 1.0f;
}

void Envelope::silence()
{
    now = silent;
    value = 0.0f;
}

// A jump (a step of 1) reaches its end on the sample it starts on, so that no envelope plays a
// note with no envelope at all unchanged.
float Envelope::next()
{
    switch (now) {
    case rising:
        value = std::min(1.0f, value + riseStep);
        if (value == 1.0f)
            now = full;
        break;
    case falling:
        value = std::max(0.0f, value - fallStep);
        if (value == 0.0f)
            now = silent;
        break;
    case full:
    case silent:
        break;
    }
    return value;
}

}  // namespace lv2
