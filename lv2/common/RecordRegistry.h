// Which host side answers a module instance's requests. The host callback carries nothing but the
// instance's record, so each adapter enters its records here. Lookups take no lock: the audio
// thread makes them while the module processes.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

namespace lv2 {

class RecordRegistry {
public:
    // Enters `record` for `host`; false when every slot is taken.
    bool add(const void* record, void* host);
    // Takes `record` out once its instance is gone.
    void remove(const void* record);
    // The host entered for `record`, or null.
    void* find(const void* record) const;

private:
    struct Slot {
        std::atomic<const void*> record{nullptr};
        std::atomic<void*>       host{nullptr};
    };

    static constexpr size_t slotCount = 1024;
    Slot                    slots[slotCount];
    std::atomic<size_t>     slotsUsed{0};  // no slot from here on has ever held a record
    std::mutex              writers;
};

// The registry of the plug-in library it is linked into; each library keeps its own.
RecordRegistry& registry();

}  // namespace lv2
