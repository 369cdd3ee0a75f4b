#include "platform/Interrupt.h"

#include <windows.h>

namespace platform {

namespace {

// The file being written is open, and Windows removes no open file: the handler, which runs on a
// thread of its own, leaves the removal to the command and waits for the process to end.
volatile LONG pending = 0;
volatile LONG armed = 0;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    if (!armed)
        return FALSE;
    InterlockedExchange(&pending, 1);
    Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void removeOnInterrupt(const std::string& path)
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
    }
    InterlockedExchange(&armed, path.empty() ? 0 : 1);
}

bool interruptPending()
{
    return InterlockedCompareExchange(&pending, 0, 0) != 0;
}

}  // namespace platform
