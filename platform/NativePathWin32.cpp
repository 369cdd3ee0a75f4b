/*
 * Turns file names into the absolute ANSI form, doing the work between in UTF-16. Names enter
 * through widen, fullPath makes them absolute and narrow spells them in the code page. An empty
 * string means failure and passes through the later steps unchanged, so callers test only for
 * that. patchFilePath alone has a second try, the file's short name.
 */
#include "platform/NativePath.h"

#include <windows.h>

namespace platform {

namespace {

std::wstring widen(const std::string& text, UINT codePage)
{
    const int    count = MultiByteToWideChar(codePage, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(count), L'\0');
    if (count > 0)
        MultiByteToWideChar(codePage, 0, text.c_str(), static_cast<int>(text.size()), &wide[0], count);
    return wide;
}

// Empty when some character has no form in the code page.
std::string narrow(const std::wstring& wide, UINT codePage)
{
    BOOL        lost = FALSE;
    // Without this flag a code page may put a look-alike letter in place of a missing one and
    // leave `lost` unset, and the result could name another file. For CP_UTF8 the call fails if
    // given this flag or a loss pointer, so both are left out.
    const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL* const lossFlag = codePage == CP_UTF8 ? nullptr : &lost;
    const int   bytes = WideCharToMultiByte(codePage, flags, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0,
                                            nullptr, lossFlag);
    std::string text(static_cast<size_t>(bytes), '\0');
    if (bytes > 0)
        WideCharToMultiByte(codePage, flags, wide.c_str(), static_cast<int>(wide.size()), &text[0], bytes, nullptr,
                            lossFlag);
    return lost ? std::string() : text;
}

// wine's kernel32 converts Unix names (in UTF-8); on Windows itself the export does not exist and
// a name beginning with '/' is taken as rooted on the current drive.
std::wstring dosNameOfUnixPath(const std::wstring& path)
{
    using Convert = WCHAR*(CDECL*)(const char*);
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    const auto    convert =
        kernel ? reinterpret_cast<Convert>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")))
                  : nullptr;
    if (!convert)
        return {};
    WCHAR* dos = convert(narrow(path, CP_UTF8).c_str());
    if (!dos)
        return {};
    // The converter allocates its answer on the process heap, so it is copied and then freed here.
    std::wstring result = dos;
    HeapFree(GetProcessHeap(), 0, dos);
    return result;
}

std::wstring fullPath(const std::wstring& path)
{
    if (path.empty())
        return {};
    if (path[0] == L'/') {
        const std::wstring dos = dosNameOfUnixPath(path);
        if (!dos.empty())
            return dos;
    }
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return {};
    std::wstring full(length, L'\0');
    const DWORD  written = GetFullPathNameW(path.c_str(), length, &full[0], nullptr);
    // The first call counts the terminating zero and the second does not: C:\a gives 5, then 4. A
    // second answer of 5 or more means the path grew in between and the buffer was not filled.
    if (written == 0 || written >= length)
        return {};
    full.resize(written);
    return full;
}

}  // namespace

std::string nativeAbsolutePath(const std::string& path)
{
    return narrow(fullPath(widen(path, CP_ACP)), CP_ACP);
}

std::string patchFilePath(const std::string& folder, const std::string& name)
{
    const std::wstring wideName = widen(name, CP_UTF8);
    const bool         absolute = (!wideName.empty() && (wideName[0] == L'/' || wideName[0] == L'\\')) ||
                          (wideName.size() > 1 && wideName[1] == L':');
    // Folder and name come in different encodings, so each is widened by its own code page before
    // they are joined.
    const std::wstring full = fullPath(absolute ? wideName : widen(folder, CP_ACP) + L"/" + wideName);
    if (full.empty())
        return {};
    const std::string spelled = narrow(full, CP_ACP);
    if (!spelled.empty())
        return spelled;
    // Windows knows a short name only for a file that exists, so a missing file ends here with an
    // empty answer.
    const DWORD length = GetShortPathNameW(full.c_str(), nullptr, 0);
    if (length == 0)
        return {};
    std::wstring shortName(length, L'\0');
    const DWORD  written = GetShortPathNameW(full.c_str(), &shortName[0], length);
    if (written == 0 || written >= length)
        return {};
    shortName.resize(written);
    return narrow(shortName, CP_ACP);
}

}  // namespace platform
