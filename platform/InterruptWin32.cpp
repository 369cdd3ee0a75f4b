#include "platform/Interrupt.h"

#include <windows.h>

namespace platform {

namespace {

// The files being written are open, and Windows removes no open file: the handler, which runs on
// a thread of its own, leaves the removal to the command and waits for the process to end.
volatile LONG pending = 0;
volatile LONG filesNamed = 0;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    if (InterlockedCompareExchange(&filesNamed, 0, 0) == 0)
        return FALSE;
    InterlockedExchange(&pending, 1);
    Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void removeOnInterrupt(const std::string& path)
{
    static bool installed = false;
    if (path.empty())
        return;
    if (!installed) {
        installed = true;
        SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
    }
    InterlockedIncrement(&filesNamed);
}

void keepOnInterrupt(const std::string& path)
{
    if (!path.empty())
        InterlockedDecrement(&filesNamed);
}

void sayOnInterrupt(const std::string&) {}

bool interruptPending()
{
    return InterlockedCompareExchange(&pending, 0, 0) != 0;
}

}  // namespace platform
