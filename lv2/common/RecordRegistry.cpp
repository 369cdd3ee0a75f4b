/*
 * Keeps a fixed table of record and host pairs: add and remove take turns under a mutex, while
 * find scans the slots through atomics alone. A removed slot is cleared for a later add to reuse,
 * so slotsUsed grows but never shrinks.
 */
#include "lv2/common/RecordRegistry.h"

namespace lv2 {

bool RecordRegistry::add(const void* record, void* host)
{
    const std::lock_guard<std::mutex> lock(writers);
    size_t                            used = slotsUsed.load(std::memory_order_relaxed);
    size_t                            free = 0;
    while (free < used && slots[free].record.load(std::memory_order_relaxed))
        ++free;
    // With slots 0 and 2 taken of 3 used, free stops at 1 and the count stays 3; with no gap it
    // reaches 3 and the count becomes 4.
    if (free == used) {
        if (used == slotCount)
            return false;
        slotsUsed.store(used + 1, std::memory_order_release);
    }
    // The host first: a reader that sees the record sees its host.
    slots[free].host.store(host, std::memory_order_relaxed);
    // The release pairs with find's acquire load of the record, which lets find load the host
    // relaxed.
    slots[free].record.store(record, std::memory_order_release);
    return true;
}

void RecordRegistry::remove(const void* record)
{
    const std::lock_guard<std::mutex> lock(writers);
    const size_t                      used = slotsUsed.load(std::memory_order_relaxed);
    for (size_t i = 0; i < used; ++i) {
        if (slots[i].record.load(std::memory_order_relaxed) == record) {
            slots[i].record.store(nullptr, std::memory_order_relaxed);
            slots[i].host.store(nullptr, std::memory_order_relaxed);
            return;
        }
    }
}

void* RecordRegistry::find(const void* record) const
{
    const size_t used = slotsUsed.load(std::memory_order_acquire);
    for (size_t i = 0; i < used; ++i)
        if (slots[i].record.load(std::memory_order_acquire) == record)
            return slots[i].host.load(std::memory_order_relaxed);
    return nullptr;
}

RecordRegistry& registry()
{
    static RecordRegistry instances;
    return instances;
}

}  // namespace lv2
