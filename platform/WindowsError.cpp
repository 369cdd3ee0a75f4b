#include "platform/WindowsError.h"

#include <windows.h>

namespace platform {

std::string windowsErrorText(unsigned long code)
{
    char        text[512];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                        MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    std::string words(text, length);
    // The system's texts end in a full stop and a line break.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.' || words.back() == ' '))
        words.pop_back();
    // Some texts have a place for a file name ("Bad EXE format for %1"); the message names the
    // file itself.
    for (size_t at = words.find("%1"); at != std::string::npos; at = words.find("%1"))
        words.replace(at, 2, "the file");
    const std::string number = "Windows error " + std::to_string(code);
    return words.empty() ? number : words + " (" + number + ")";
}

}  // namespace platform
