// What the module keeps after its instances are gone: instances the host still counts, heap
// memory over rounds of instances made, opened, played, given a new file and closed, and file
// handles (descriptors on POSIX, handles on Windows) against the count before the checks, or,
// where the system counts none, files that cannot be removed because they are still open.
#include "modhost/validate/Checks.h"
#include "modhost/validate/RandomFeed.h"
#include "platform/ProcessResources.h"

namespace modhost::validate {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr const char* sanitizerNote = "; LeakSanitizer also checks at exit";
#else
constexpr const char* sanitizerNote = "";
#endif

void oneLife(CheckContext& context, uint64_t seed, Faults& faults)
{
    InstanceOptions options;
    options.blockSize = 256;
    auto subject = openSubject(context, options, "leak round", faults);
    if (!subject)
        return;
    RandomFeed feed(seed, ValueRange::finite);
    for (int32_t i = 0; i < 4; ++i)
        feed.block(*subject, 0, options.blockSize);
    if (subject->waveFilePin() >= 0) {
        subject->setText(subject->waveFilePin(), context.corpus.good().front().path, host::pinStatusChanged);
        feed.block(*subject, 0, options.blockSize);
    }
    subject->close();
}

void memory(CheckContext& context)
{
    Validation&       validation = context.validation;
    const int32_t     rounds = validation.scaled(20);
    const std::string name =
        "leaks: heap memory over " + std::to_string(rounds) + " rounds of two instances" + sanitizerNote;
    Faults faults;
    oneLife(context, validation.seedFor(name), faults);  // what is made once and kept, made before counting
    const int64_t before = platform::heapBytesInUse();
    if (before < 0) {
        validation.note(std::string("leaks: heap memory is not counted on this platform") + sanitizerNote);
        return;
    }
    for (int32_t round = 0; round < rounds; ++round)
        oneLife(context, validation.seedFor(name), faults);
    const int64_t after = platform::heapBytesInUse();
    if (after > before)
        faults.add(std::to_string(after - before) + " bytes more in use after the rounds than before");
    validation.report(name, faults);
}

}  // namespace

ResourceCounts countResources()
{
    return ResourceCounts{platform::openHandleCount()};
}

void checkLeaks(CheckContext& context, const ResourceCounts& before)
{
    Validation& validation = context.validation;
    Faults      instances;
    if (Instance::liveCount() != 0)
        instances.add(std::to_string(Instance::liveCount()) + " instances not closed");
    validation.report("leaks: every instance closed", instances);

    memory(context);

    const ResourceCounts after = countResources();
    if (before.handles < 0 || after.handles < 0) {
        Faults handles;
        for (const std::string& file : context.corpus.removeScratchFiles())
            handles.add(file + " is still open");
        validation.report(
            "leaks: file handles (every file the checks played could be removed; the system counts no handles)",
            handles);
    } else {
        Faults handles;
        if (after.handles > before.handles)
            handles.add(std::to_string(after.handles - before.handles) + " more handles open than before the checks");
        validation.report("leaks: file handles (" + std::to_string(before.handles) + " open before the checks, " +
                              std::to_string(after.handles) + " after)",
                          handles);
    }
}

}  // namespace modhost::validate
