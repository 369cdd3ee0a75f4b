// The checks of `modhost validate`, one group per file, and the run of all of them.
#pragma once

#include "modhost/validate/Subject.h"
#include "modhost/validate/Validation.h"
#include "modhost/validate/WaveCorpus.h"

#include <memory>

namespace modhost::validate {

// What the checks of one run share.
struct CheckContext {
    Validation& validation;
    WaveCorpus& corpus;
};

// A Subject made and opened, playing the corpus's playable file when the module has a WAVE file
// pin. Null, with the reason in `faults`, when the module makes no instance.
std::unique_ptr<Subject> openSubject(CheckContext& context, const InstanceOptions& options, const std::string& label,
                                     Faults& faults);

// Many instances at once, interleaved, closed in random order; made and closed without open;
// opened and closed at once.
void checkInstanceStress(CheckContext& context);
// Every sample rate with every block size, and blocks that change size from call to call.
void checkRatesAndBlocks(CheckContext& context);
// Random pin values, statuses, choices and event times; finite and not.
void checkRandomPinValues(CheckContext& context);
// A module with a WAVE file pin: file changes while it plays.
void checkFileChanges(CheckContext& context);
// What a careless host does.
void checkHostFaults(CheckContext& context);

// Resource counts taken before the checks, compared by checkLeaks afterwards.
struct ResourceCounts {
    int64_t handles = -1;
};
ResourceCounts countResources();
// Instances, file handles and memory.
void checkLeaks(CheckContext& context, const ResourceCounts& before);

// Runs every check in order and prints the summary; `validation` holds the outcome.
void runAllChecks(Validation& validation);

}  // namespace modhost::validate
