#include "platform/NativePath.h"

#include <windows.h>

namespace platform {

namespace {

// wine's kernel32 converts Unix names; on Windows itself the export does not exist and a name
// beginning with '/' is taken as rooted on the current drive.
std::string dosNameOfUnixPath(const std::string& path)
{
    using Convert = WCHAR*(CDECL*)(const char*);
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const auto convert = kernel ? reinterpret_cast<Convert>(
                                      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")))
                                : nullptr;
    if (!convert)
        return {};
    WCHAR* wide = convert(path.c_str());
    if (!wide)
        return {};
    std::string result;
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes > 1) {
        result.resize(static_cast<size_t>(bytes));
        WideCharToMultiByte(CP_ACP, 0, wide, -1, &result[0], bytes, nullptr, nullptr);
        result.resize(static_cast<size_t>(bytes) - 1);
    }
    HeapFree(GetProcessHeap(), 0, wide);
    return result;
}

}  // namespace

std::string nativeAbsolutePath(const std::string& path)
{
    if (path.empty())
        return {};
    if (path[0] == '/') {
        const std::string dos = dosNameOfUnixPath(path);
        if (!dos.empty())
            return dos;
    }
    char full[MAX_PATH * 4];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full)
        return {};
    return std::string(full, length);
}

}  // namespace platform
