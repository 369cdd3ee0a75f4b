/*
 * Snapshots the raw bytes of a module's record at construction and, on each check, copies them
 * again and compares the two, so a change to any field but the process word shows up whatever its
 * type.
 */
#include "modhost/validate/RecordWatch.h"

#include <cstddef>
#include <cstring>

namespace modhost::validate {

namespace {

size_t recordSize(Generation generation)
{
    return generation == Generation::factoryExport ? sizeof(host::factory::ModuleRecord)
                                                   : sizeof(host::entry::ModuleRecord);
}

}  // namespace

RecordWatch::RecordWatch(Generation generation, const void* record)
    : generation(generation), record(record),
      made(static_cast<const uint8_t*>(record), static_cast<const uint8_t*>(record) + recordSize(generation))
{
}

std::string RecordWatch::fault() const
{
    // Reads the live record, so it must still exist; Subject asks only while its twin is alive.
    std::vector<uint8_t> now(static_cast<const uint8_t*>(record), static_cast<const uint8_t*>(record) + made.size());
    if (generation == Generation::factoryExport) {
        constexpr size_t            process = offsetof(host::factory::ModuleRecord, process);
        host::factory::ProcessEntry routine;
        std::memcpy(&routine, now.data() + process, sizeof routine);
        if (routine == nullptr)
            return "the record's process word became null";
        // Puts the old process word over the new one, since otherwise the loop below would report
        // a permitted routine change.
        std::memcpy(now.data() + process, made.data() + process, sizeof routine);
    }
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i] != made[i])
            return "the record changed at byte " + std::to_string(i);
    return "";
}

}  // namespace modhost::validate
