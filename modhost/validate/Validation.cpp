/*
 * Collects the faults of a check and prints its verdict. Faults keeps the text of the first three
 * but counts them all, and report() turns that count into a PASS or FAIL line and a tally for
 * printSummary().
 */
#include "modhost/validate/Validation.h"

#include <ostream>

namespace modhost::validate {

void Faults::add(const std::string& fault)
{
    if (first.size() < keptFaults)
        first.push_back(fault);
    ++count;
}

std::string Faults::summary() const
{
    std::string text;
    for (const std::string& fault : first)
        text += (text.empty() ? "" : "; ") + fault;
    // With five faults, three are listed and the text ends in "; and 2 more".
    if (count > static_cast<int64_t>(first.size()))
        text += "; and " + std::to_string(count - static_cast<int64_t>(first.size())) + " more";
    return text;
}

Validation::Validation(const ModuleLibrary& moduleLibrary, const ValidationOptions& settings, std::ostream& out)
    : moduleLibrary(moduleLibrary), settings(settings), out(out)
{
}

uint64_t Validation::seedFor(const std::string& check) const
{
    // FNV-1a over the name, mixed with the run's seed: the same on every platform.
    uint64_t hash = 0xcbf29ce484222325ull ^ settings.seed;
    for (const char c : check) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

int32_t Validation::scaled(int32_t base) const
{
    // Multiplied in 64 bits, before dividing, so that a large base cannot overflow. The division
    // truncates: a base of 3 at strictness 1 gives 0, which is raised to 1 so that a check still
    // does some work.
    const int64_t amount = static_cast<int64_t>(base) * settings.strictness / 5;
    return amount < 1 ? 1 : static_cast<int32_t>(amount);
}

void Validation::report(const std::string& check, const Faults& faults)
{
    if (faults.empty()) {
        ++passedChecks;
        out << "PASS " << check << '\n';
    } else {
        ++failedChecks;
        out << "FAIL " << check << ": " << faults.summary() << '\n';
    }
    // Flushed so that the verdict is out even if a later module call ends the process.
    out.flush();
}

void Validation::note(const std::string& text)
{
    out << "NOTE " << text << '\n';
    out.flush();
}

void Validation::printSummary()
{
    out << passedChecks << " passed, " << failedChecks << " failed\n";
    out.flush();
}

}  // namespace modhost::validate
