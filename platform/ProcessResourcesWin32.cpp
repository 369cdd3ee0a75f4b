#include "platform/ProcessResources.h"

#include <malloc.h>
#include <windows.h>

namespace platform {

int64_t openHandleCount()
{
    // A running process always holds some handles; wine answers 0, which says nothing.
    DWORD count = 0;
    if (!GetProcessHandleCount(GetCurrentProcess(), &count) || count == 0)
        return -1;
    return static_cast<int64_t>(count);
}

int64_t heapBytesInUse()
{
    // The host and the module libraries share the C runtime's heap: walk its used blocks.
    _HEAPINFO entry{};
    int64_t   used = 0;
    int       status;
    while ((status = _heapwalk(&entry)) == _HEAPOK)
        if (entry._useflag == _USEDENTRY)
            used += static_cast<int64_t>(entry._size);
    return status == _HEAPEND || status == _HEAPEMPTY ? used : -1;
}

}  // namespace platform
