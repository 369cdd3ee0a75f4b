/*
 * Runs functions on one thread where the listed file calls raise SIGSYS in place of running, and
 * keeps the numbers of those calls. The constructor sets the process's SIGSYS handler, then starts
 * the thread, which filters itself and reports the outcome before it takes work. run() hands over
 * a pointer under the mutex and sleeps until the thread clears it. The handler interrupts the
 * thread mid-call, so it takes no lock and shares just two atomics with trapped() and forget().
 */
#include "FileCallTrap.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <stdexcept>
#include <thread>
#include <vector>

#if !defined(__x86_64__)
#error "the filter is written for x86-64"
#endif

namespace lv2test {

namespace {

// The calls on files and folders a plug-in might make, directly or through the C library.
// clang-format off
constexpr long fileCalls[] = {
    SYS_open, SYS_openat, SYS_openat2, SYS_creat, SYS_open_by_handle_at, SYS_name_to_handle_at,
    SYS_read, SYS_readv, SYS_pread64, SYS_preadv, SYS_preadv2, SYS_readahead, SYS_fadvise64,
    SYS_write, SYS_writev, SYS_pwrite64, SYS_pwritev, SYS_pwritev2,
    SYS_lseek, SYS_close, SYS_close_range,
    SYS_stat, SYS_fstat, SYS_lstat, SYS_newfstatat, SYS_statx, SYS_statfs, SYS_fstatfs,
    SYS_access, SYS_faccessat, SYS_faccessat2, SYS_readlink, SYS_readlinkat, SYS_getdents64,
    SYS_fsync, SYS_fdatasync, SYS_ftruncate, SYS_truncate,
    SYS_sendfile, SYS_splice, SYS_copy_file_range,
    SYS_io_setup, SYS_io_submit, SYS_io_uring_setup, SYS_io_uring_enter,
};
// clang-format on

constexpr size_t    maxTrapped = 256;
std::atomic<long>   trappedCalls[maxTrapped];
std::atomic<size_t> trappedCount{0};

void onTrapped(int, siginfo_t* info, void* context)
{
    const size_t n = trappedCount.fetch_add(1);
    // Calls past the 256th are counted but not stored; trapped() cuts the count back to match.
    if (n < maxTrapped)
        trappedCalls[n].store(info->si_syscall);
    // The kernel has skipped the call, so its return register is filled here; the C library turns
    // -EPERM into -1 with errno set to EPERM.
    static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RAX] = -EPERM;
}

sock_filter statement(uint16_t code, uint32_t k)
{
    return sock_filter{code, 0, 0, k};
}

sock_filter jump(uint16_t code, uint32_t k, uint8_t ifTrue, uint8_t ifFalse)
{
    return sock_filter{code, ifTrue, ifFalse, k};
}

// Every call of the list traps, and mmap unless the mapping is anonymous; anything else runs.
bool installFilter()
{
    // The filter loads 32 bits at a time, and on little-endian x86-64 the low half of the fourth
    // argument comes first, at 16 + 3 * 8 = 40.
    constexpr uint32_t       flagsLow = offsetof(seccomp_data, args) + 3 * sizeof(uint64_t);  // mmap's flags
    // Jump distances count from the next instruction: the 4 at index 4 leads to 4 + 1 + 4 = 9, so
    // an instruction added here shifts the targets. The architecture comes first because call
    // numbers depend on it.
    std::vector<sock_filter> program{
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),  // 0
        jump(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),           // 1: to 3
        statement(BPF_RET | BPF_K, SECCOMP_RET_TRAP),                       // 2
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),    // 3
        jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_mmap, 0, 4),                    // 4: mmap to 5, others to 9
        statement(BPF_LD | BPF_W | BPF_ABS, flagsLow),                      // 5
        jump(BPF_JMP | BPF_JSET | BPF_K, MAP_ANONYMOUS, 0, 1),              // 6: anonymous to 7, else 8
        statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),                      // 7
        statement(BPF_RET | BPF_K, SECCOMP_RET_TRAP),                       // 8
    };
    for (long call : fileCalls) {  // from 9 on, the call's number in the accumulator
        program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1));
        program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
    }
    program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // An unprivileged process may install a filter only once no_new_privs is set. Flags of 0 leave
    // the threads already running unfiltered.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

}  // namespace

FileCallTrap& FileCallTrap::shared()
{
    // Not deleted, because the detached thread goes on using the mutex and the condition until the
    // process ends.
    static FileCallTrap* const trap = new FileCallTrap;
    return *trap;
}

FileCallTrap::FileCallTrap()
{
    struct sigaction action {};
    action.sa_sigaction = onTrapped;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    // Done before the thread starts, since a SIGSYS without a handler ends the process.
    if (::sigaction(SIGSYS, &action, nullptr) != 0)
        throw std::runtime_error("no handler for SIGSYS");
    std::thread([this] { serve(); }).detach();
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return installed || failed; });
    if (failed)
        throw std::runtime_error("the system refused the seccomp filter");
}

// Installs the filter, then runs what it is given until the process ends.
void FileCallTrap::serve()
{
    const bool                   ok = installFilter();
    std::unique_lock<std::mutex> guard(lock);
    installed = ok;
    failed = !ok;
    changed.notify_all();
    if (!ok)
        return;
    // The mutex stays locked while the function runs, so the function must not call run() itself;
    // an exception leaving it would end the process.
    for (;;) {
        changed.wait(guard, [this] { return pending != nullptr; });
        (*pending)();
        pending = nullptr;
        changed.notify_all();
    }
}

void FileCallTrap::run(const std::function<void()>& calls)
{
    std::unique_lock<std::mutex> guard(lock);
    pending = &calls;
    changed.notify_all();
    changed.wait(guard, [this] { return !pending; });
}

std::vector<long> FileCallTrap::trapped() const
{
    std::vector<long> calls;
    const size_t      count = std::min(trappedCount.load(), maxTrapped);
    for (size_t n = 0; n < count; ++n)
        calls.push_back(trappedCalls[n].load());
    return calls;
}

void FileCallTrap::forget()
{
    trappedCount.store(0);
}

}  // namespace lv2test
