#include "platform/ProcessResources.h"

#include <dirent.h>
#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count; not every compiler installs the header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace platform {

int64_t openHandleCount()
{
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return -1;
    int64_t count = 0;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(folder);
    return count - 1;  // the descriptor of the listing itself
}

int64_t heapBytesInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator replaces the C library's, which then counts nothing.
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__)
    return static_cast<int64_t>(mallinfo2().uordblks);
#else
    return -1;
#endif
}

}  // namespace platform
