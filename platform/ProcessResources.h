// What this process holds of the system's resources, for a host that checks its modules for leaks.
#pragma once

#include <cstdint>

namespace platform {

// The number of open file descriptors (POSIX) or handles (Windows), or -1 when the system does
// not say.
int64_t openHandleCount();

// Bytes of heap memory allocated and not yet freed, counted by the allocator the modules use, or
// -1 when the allocator does not say.
int64_t heapBytesInUse();

}  // namespace platform
