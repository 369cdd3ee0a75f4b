// A stand-in for a host's audio thread that may make no file system call: a thread of its own,
// with a seccomp filter on it alone that traps every call on files (opening, reading, writing,
// positioning, closing, asking about a file or a folder, mapping a file). A trapped call fails
// with EPERM and its number is kept; the rest of the process is unaffected. x86-64 Linux.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lv2test {

class FileCallTrap {
public:
    // Starts the thread and installs the filter on it; throws when the system refuses the filter.
    FileCallTrap();
    ~FileCallTrap();
    FileCallTrap(const FileCallTrap&) = delete;
    FileCallTrap& operator=(const FileCallTrap&) = delete;

    // Runs `calls` on the thread and waits until they return.
    void run(const std::function<void()>& calls);

    // The numbers of the system calls trapped so far, in order.
    std::vector<long> trapped() const;
    void              forget();

private:
    void serve();

    std::thread                  thread;
    std::mutex                   lock;
    std::condition_variable      changed;
    const std::function<void()>* pending = nullptr;
    bool                         installed = false;
    bool                         failed = false;
    bool                         stopping = false;
};

}  // namespace lv2test
