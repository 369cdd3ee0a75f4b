/*
 * Reads shared files through Win32 handles, which travel as the integer FileHandle and are cast
 * back for each system call. Seeking, telling and finding the end all go through moveFilePointer,
 * which works on the position that readFile reads from and advances.
 */
#include "platform/File.h"

#include <windows.h>

namespace platform {

FileHandle openSharedFile(const char* name)
{
    HANDLE handle =
        CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    return handle == INVALID_HANDLE_VALUE ? invalidFileHandle : reinterpret_cast<FileHandle>(handle);
}

bool readFile(FileHandle file, void* buffer, uint32_t bytes, uint32_t& bytesRead)
{
    DWORD      got = 0;
    const BOOL ok = ReadFile(reinterpret_cast<HANDLE>(file), buffer, bytes, &got, nullptr);
    bytesRead = ok ? got : 0;
    return ok != 0;
}

static int64_t moveFilePointer(FileHandle file, int64_t distance, DWORD method)
{
    LONG high = static_cast<LONG>(distance >> 32);
    // A low half of 0xFFFFFFFF is both the failure mark and a real position, such as 4294967295,
    // and only the last error tells them apart. It is cleared first so that an older error is not
    // taken for this call's.
    SetLastError(NO_ERROR);
    const DWORD low =
        SetFilePointer(reinterpret_cast<HANDLE>(file), static_cast<LONG>(distance & 0xFFFFFFFF), &high, method);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        return -1;
    return (static_cast<int64_t>(high) << 32) | low;
}

int64_t seekFile(FileHandle file, int64_t position)
{
    if (position < 0)
        return -1;
    return moveFilePointer(file, position, FILE_BEGIN);
}

int64_t tellFile(FileHandle file)
{
    return moveFilePointer(file, 0, FILE_CURRENT);
}

int64_t seekFileEnd(FileHandle file)
{
    return moveFilePointer(file, 0, FILE_END);
}

void closeFile(FileHandle file)
{
    CloseHandle(reinterpret_cast<HANDLE>(file));
}

}  // namespace platform
