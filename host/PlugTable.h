// The plugs a module base builds when the host opens its module: one per pin, indexed by pin, in
// one allocation that the table owns. Both generations keep their plugs in one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace host {

// `Plug` has a default constructor that leaves it unbound and a `bound()` query.
template <class Plug>
class PlugTable {
public:
    PlugTable() = default;
    ~PlugTable() { release(); }
    PlugTable(const PlugTable&) = delete;
    PlugTable& operator=(const PlugTable&) = delete;

    // Replaces the plugs with `count` unbound ones. With a count of 0 or less, or when no storage
    // is left, there are none; the module then runs without plugs.
    void make(int32_t count) noexcept
    {
        release();
        if (count <= 0)
            return;
        plugs = new (std::nothrow) Plug[static_cast<size_t>(count)];
        if (plugs != nullptr)
            plugCount = count;
    }

    void release() noexcept
    {
        delete[] plugs;
        plugs = nullptr;
        plugCount = 0;
    }

    int32_t count() const noexcept { return plugCount; }

    // The plug of pin `index`, or null when there is none or it is unbound. Negative indexes
    // fall outside, as they do for every table of the host.
    Plug* at(int32_t index) const noexcept
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(plugCount) || !plugs[index].bound())
            return nullptr;
        return &plugs[index];
    }

    // The plug an event's `extra` word names, by the same rule. A pin event for a plug that does
    // not exist is the host's mistake and finds none.
    Plug* atEventPin(uintptr_t extra) const noexcept
    {
        return extra < static_cast<uintptr_t>(plugCount) ? at(static_cast<int32_t>(extra)) : nullptr;
    }

    // Plug `index`, bound or not, for binding it; `index` lies below count().
    Plug& slot(int32_t index) noexcept { return plugs[index]; }

private:
    Plug*   plugs = nullptr;
    int32_t plugCount = 0;
};

}  // namespace host
