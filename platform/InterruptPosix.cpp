#include "platform/Interrupt.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace platform {

namespace {

constexpr int caught[] = {SIGINT, SIGTERM, SIGHUP};

// Only what a signal handler may touch: a fixed buffer, filled before it is armed.
char pendingPath[4096];
volatile sig_atomic_t armed = 0;

void onInterrupt(int signal)
{
    if (armed)
        ::unlink(pendingPath);
    // Ended by the signal itself, so that the caller sees what stopped the command.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

void installHandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (int signal : caught) {
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        // A signal the shell has told this process to ignore (nohup, a background job) stays so.
        if (previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = &onInterrupt;
        sigemptyset(&action.sa_mask);
        for (int other : caught)
            sigaddset(&action.sa_mask, other);
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace

void removeOnInterrupt(const std::string& path)
{
    armed = 0;
    if (path.empty() || path.size() >= sizeof pendingPath)
        return;
    installHandlers();
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    armed = 1;
}

bool interruptPending()
{
    return false;
}

}  // namespace platform
