// A stand-in for a host's audio thread that may make no file system call: a thread of its own,
// with a seccomp filter on it alone that traps every call on files (opening, reading, writing,
// positioning, closing, asking about a file or a folder, mapping a file). A trapped call fails
// with EPERM and its number is kept; the rest of the process is unaffected. x86-64 Linux.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace lv2test {

// One thread for the whole process, which it outlives: a thread's exit runs the C library's and
// the sanitizers' teardown, whose file calls (a sanitizer checks memory by writing it to a pipe)
// the filter would refuse.
class FileCallTrap {
public:
    // The thread, started and its filter installed at the first call; throws when the system
    // refuses the filter.
    static FileCallTrap& shared();
    FileCallTrap(const FileCallTrap&) = delete;
    FileCallTrap& operator=(const FileCallTrap&) = delete;

    // Runs `calls` on the thread and waits until they return.
    void run(const std::function<void()>& calls);

    // The numbers of the system calls trapped so far, in order.
    std::vector<long> trapped() const;
    void              forget();

private:
    FileCallTrap();
    void serve();

    std::mutex                   lock;
    std::condition_variable      changed;
    const std::function<void()>* pending = nullptr;
    bool                         installed = false;
    bool                         failed = false;
};

}  // namespace lv2test
