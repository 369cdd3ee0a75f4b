// A patch as its file states it: modules, what each input pin gets, and what is written out.
// Nothing here knows the modules yet; PatchBinding checks the names against them.
#pragma once

#include "modhost/output/SampleFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace modhost {

enum class Ramp {
    step,    // each value holds until the next point
    linear,  // values move in a straight line from point to point
};

// How an automation list moves when neither it nor its module says: from point to point.
constexpr Ramp defaultRamp = Ramp::linear;

// One point of an automation list: a time and a value in volts, or a text: a choice, or a value
// with its unit ("100 Hz"), told apart by the pin.
struct AutomationPoint {
    double      seconds = 0.0;
    bool        isText = false;
    double      volts = 0.0;
    std::string text;
};

// "module.pin" as written in the patch.
struct PinReference {
    std::string module;
    std::string pin;
    int         line = 0;
};

// One term of a sum of outputs: an output at a gain.
struct SumTerm {
    PinReference source;
    double       gainDb = 0.0;
};

// Outputs added sample by sample, in the order written; one term at 0 dB is the output itself.
using SignalSum = std::vector<SumTerm>;

// What the patch gives one input pin.
struct PinSetting {
    enum class Kind {
        number,      // volts
        text,        // a choice, a file name, a value with its unit or "module.pin", told apart by the pin
        automation,  // a list of points
        sum,         // several outputs added
    };
    std::string                  pin;
    Kind                         kind = Kind::number;
    double                       volts = 0.0;
    std::string                  text;
    std::vector<AutomationPoint> points;
    std::optional<Ramp>          ramp;              // the list's own; else its module's
    double                       pulseSeconds = 0;  // pulses: how long each lasts; 0 for other lists
    double                       repeatEvery = 0;   // seconds from one pass of the list to the next; 0: no repeat
    int64_t                      repeatCount = 0;   // passes in all; 0: to the end of the render
    SignalSum                    sum;
    int                          line = 0;
};

struct PatchModule {
    std::string             name;
    std::string             library;             // "tapedeck", "bandstack" or a path
    Ramp                    ramp = defaultRamp;  // of the module's lists that give none
    std::vector<PinSetting> pins;
    int                     line = 0;
    int                     libraryLine = 0;
};

struct Patch {
    std::string              path;    // the patch file, as given
    std::string              folder;  // relative names in the patch are taken from here
    double                   sampleRate = 44100.0;
    int                      blockSize = 256;
    double                   seconds = 0.0;  // 0: not given
    bool                     untilSilent = false;
    int                      secondsLine = 0;
    std::vector<PatchModule> modules;

    std::string               outputFile;  // relative to `folder`; empty: not given
    std::vector<SignalSum>    channels;
    SampleFormat              format = SampleFormat::pcm24;
    int                       outputLine = 0;
    std::optional<double>     gainDb;       // applied to every sample written
    std::optional<double>     normalizeDb;  // the peak of every channel together, after the render
};

}  // namespace modhost
