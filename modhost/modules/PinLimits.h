// What the project's modules do with a pin value outside the range they act on, in a patch
// builder's words, as the host warns of it.
#pragma once

#include <string>

namespace modhost {

// What the module `moduleId` does with `pinValue` (1.0 is 10 V) on its input `pinName` at
// `sampleRate`, such as "the equalizer holds it at +24 dB"; empty when it takes the value as it
// stands, or the host knows nothing of the pin. A value at exactly 0 V is left to the equalizer's
// own warning (PatchWarnings.h).
std::string outOfRange(const std::string& moduleId, const std::string& pinName, float pinValue, double sampleRate);

}  // namespace modhost
