// One validation run of a module library: its settings, the report with one line per check, and
// the count of passed and failed checks.
#pragma once

#include "modhost/lib/ModuleLibrary.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace modhost::validate {

struct ValidationOptions {
    int32_t     strictness = 5;  // 1 to 10: how many instances, blocks and rounds each check runs
    uint64_t    seed = 1;        // every random choice of the run follows from it
    std::string filesFolder;     // WAVE files for the file checks; empty: the built-in corpus only
};

// The faults one check found: every fault counts, the first few are kept for the report.
class Faults {
public:
    void add(const std::string& fault);
    // Counts a fault, describing it only while it is among the kept ones.
    template <class Describe>
    void addDescribed(const Describe& describe)
    {
        if (first.size() < keptFaults)
            first.push_back(describe());
        ++count;
    }
    bool    empty() const { return count == 0; }
    int64_t size() const { return count; }
    // The kept faults joined for one report line, with the number of further ones.
    std::string summary() const;

private:
    static constexpr size_t  keptFaults = 3;
    std::vector<std::string> first;
    int64_t                  count = 0;
};

class Validation {
public:
    Validation(const ModuleLibrary& moduleLibrary, const ValidationOptions& settings, std::ostream& out);

    const ModuleLibrary&     library() const { return moduleLibrary; }
    const ValidationOptions& options() const { return settings; }

    // The seed of one check, derived from the run's seed and the check's name, so that every
    // check can be reproduced on its own.
    uint64_t seedFor(const std::string& check) const;
    // `base` times the strictness over 5: the amount of work a check does at this strictness.
    int32_t scaled(int32_t base) const;

    // Prints "PASS name" or "FAIL name: faults" and counts the check.
    void report(const std::string& check, const Faults& faults);
    // A line that counts neither way: what the run did not check, and why.
    void note(const std::string& text);
    // Prints "N passed, M failed".
    void printSummary();

    int32_t passed() const { return passedChecks; }
    int32_t failed() const { return failedChecks; }

private:
    const ModuleLibrary& moduleLibrary;
    ValidationOptions    settings;
    std::ostream&        out;
    int32_t              passedChecks = 0;
    int32_t              failedChecks = 0;
};

}  // namespace modhost::validate
