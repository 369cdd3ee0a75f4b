#include "platform/Interrupt.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace platform {

namespace {

// The interrupts, and a pipe closed by its reader (`modhost render -o - | head`): the command ends
// as a filter does, by the signal, without the files it was writing.
constexpr int caught[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Only what a signal handler may touch: fixed buffers, each filled before it is marked in use.
struct Pending {
    char                  path[4096];
    volatile sig_atomic_t inUse;
};
Pending pending[4];

struct Notice {
    char                  text[4096];
    volatile sig_atomic_t length;  // 0 until the text is complete
};
Notice notice;

void onInterrupt(int signal)
{
    bool removed = false;
    for (Pending& file : pending)
        if (file.inUse) {
            ::unlink(file.path);
            removed = true;
        }
    if (signal == SIGINT && removed && notice.length > 0) {
        [[maybe_unused]] const ssize_t told = ::write(STDERR_FILENO, notice.text, static_cast<size_t>(notice.length));
    }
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
    // A file that passes the size limit (ulimit -f) makes its write fail, told and cleaned up
    // like any other failed write, instead of ending the process with the partial file left.
    std::signal(SIGXFSZ, SIG_IGN);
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
    if (path.empty() || path.size() >= sizeof pending[0].path)
        return;
    installHandlers();
    for (Pending& file : pending) {
        if (!file.inUse) {
            std::memcpy(file.path, path.c_str(), path.size() + 1);
            file.inUse = 1;
            return;
        }
    }
}

void keepOnInterrupt(const std::string& path)
{
    for (Pending& file : pending)
        if (file.inUse && path == file.path)
            file.inUse = 0;
}

void sayOnInterrupt(const std::string& line)
{
    notice.length = 0;
    if (line.size() > sizeof notice.text)
        return;
    std::memcpy(notice.text, line.data(), line.size());
    notice.length = static_cast<sig_atomic_t>(line.size());
}

bool interruptPending()
{
    return false;
}

}  // namespace platform
