// A patch checked against its modules: libraries loaded, instances made, and for every input pin
// the one place its value comes from. Every fault of the patch shows here at the latest.
#pragma once

#include "modhost/lib/Instance.h"
#include "modhost/lib/ModuleLibrary.h"
#include "modhost/lib/ModuleSearchPath.h"
#include "modhost/patch/Automation.h"
#include "modhost/patch/Patch.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace modhost {

struct OutputChannel {
    int     module;
    int32_t pin;
};

// One output in a sum, at a gain: 1.0 adds it as it is.
struct MixTerm {
    OutputChannel source;
    double        gain = 1.0;
};

// Where one input pin's value comes from, and the status the host announces for it.
struct PinFeed {
    enum class Kind {
        constant,          // a signal value, the same in every sample
        signalAutomation,  // a signal value that follows an automation
        connection,        // another module's output
        sum,               // several modules' outputs added
        choice,            // an enumeration index
        choiceAutomation,  // enumeration indexes at points in time
        text,              // a text pin's value (for a file, its native path)
        unset,             // a text pin the patch leaves empty: never announced
    };
    Kind        kind = Kind::unset;
    int32_t     pin = 0;
    float       constant = 0.0f;  // 1.0 is 10 V
    int16_t     choice = 0;
    std::string text;
    int32_t     fileRate = 0;  // a WAVE file's sample rate as the player reads it; 0 for other pins
    int         sourceModule = -1;
    int32_t     sourcePin = -1;
    std::vector<MixTerm> sum;
    Automation  automation;
    int32_t     status = 0;  // announced when the instance opens
    int         line = 0;    // of the setting in the patch; 0 for a default
};

struct BoundModule {
    std::string                    name;
    std::unique_ptr<ModuleLibrary> library;
    std::unique_ptr<Instance>      instance;
    std::vector<PinFeed>           feeds;  // one per input pin, in pin order
};

// A written channel: one output, or outputs added.
struct WrittenChannel {
    std::vector<MixTerm> terms;
    std::string          label;  // for messages: "eq.Output", "a.Output L + b.Output L"
};

struct BoundPatch {
    double                     sampleRate = 44100.0;
    int32_t                    blockSize = 256;
    int64_t                    frames = 0;  // the length, or with untilSilent the longest render
    bool                       untilSilent = false;
    std::vector<BoundModule>   modules;  // in the patch's order
    std::vector<int>           order;    // the order they run in each block
    std::vector<WrittenChannel> channels;
    std::string                outputPath;  // from the patch; the command line may override it
    SampleFormat               format = SampleFormat::pcm24;
    std::optional<double>      gainDb;
    std::optional<double>      normalizeDb;
    // Values the modules will not take as given, found while binding: "<patch>:<line>: <key>: ...".
    std::vector<std::string> warnings;
};

// With until_silent and no seconds, a render stops here even if a module never goes quiet.
constexpr double untilSilentLimitSeconds = 600.0;

// `findOutput(module, pin)` answers the index of the source module and its output pin for
// "module.pin", or throws.
using OutputLookup = std::function<OutputChannel(const PinReference& reference, const std::string& key)>;

// How a patch that no file states names its faults: a module set up on a command line has its
// library as one argument, named by its own key and taken as given, and may take no connections.
struct PatchTerms {
    std::string  libraryKey;  // empty: "<module>.library", a path taken from the patch's folder
    OutputLookup findOutput;  // empty: the outputs of the patch's modules
};

// `modules` finds the libraries the patch names by short name. Throws a patch error (PatchError.h):
// of kind library where a library does not load or makes no instance.
BoundPatch bindPatch(const Patch& patch, const ModuleSearchPath& modules, const PatchTerms& terms = {});

}  // namespace modhost
