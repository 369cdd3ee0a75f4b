// The load and unload entry of a module library on Windows: the modules need no initialisation of
// their own, so every notification is accepted and nothing else happens.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
