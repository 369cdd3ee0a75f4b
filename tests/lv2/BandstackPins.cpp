// The pin values bandstack.lv2 sends the equalizer for a setting of its controls, as the lines of
// a modhost patch that give the equalizer the same pins:
//   bandstack_pins [SYMBOL=VALUE]...
// prints "PIN" = VOLTS for all fifteen controls, those not named at their port's default.
#include "bandstack/ControlUnits.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Control {
    const char* symbol;
    const char* pin;
    float       value;  // the port's default until set
};

Control controls[] = {
    {"low_cut", "Low Cut", 80.0f},        {"low_slope", "Low Slope", 0.3f}, {"low_gain", "Low Gain", 0.0f},
    {"midlo_cut", "Mid-Lo Cut", 250.0f},  {"midlo_bw", "Mid-Lo BW", 0.5f},  {"midlo_gain", "Mid-Lo Gain", 0.0f},
    {"mid_cut", "Mid Cut", 1000.0f},      {"mid_bw", "Mid BW", 0.5f},       {"mid_gain", "Mid Gain", 0.0f},
    {"midhi_cut", "Mid-Hi Cut", 4000.0f}, {"midhi_bw", "Mid-Hi BW", 0.5f},  {"midhi_gain", "Mid-Hi Gain", 0.0f},
    {"hi_cut", "Hi Cut", 10000.0f},       {"hi_slope", "Hi Slope", 0.3f},   {"hi_gain", "Hi Gain", 0.0f},
};

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* const equals = std::strchr(argv[i], '=');
        bool              known = false;
        for (Control& c : controls) {
            if (equals && std::string(argv[i], static_cast<size_t>(equals - argv[i])) == c.symbol) {
                c.value = std::strtof(equals + 1, nullptr);
                known = true;
            }
        }
        if (!known) {
            std::fprintf(stderr, "bandstack_pins: no control \"%s\"\n", argv[i]);
            return 2;
        }
    }
    // Volts with every digit, so that modhost's volts / 10 gives back the pin value exactly.
    for (int32_t pin = 1; pin <= 15; ++pin) {
        const Control& c = controls[pin - 1];
        std::printf("\"%s\" = %.17g\n", c.pin, static_cast<double>(bandstack::controlToPin(pin, c.value)) * 10.0);
    }
    return 0;
}
