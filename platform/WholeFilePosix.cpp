/*
 * Reads a regular file into an anonymous mapping of its own. openRegular opens the file and takes
 * its identity from the open descriptor, so the identity and the bytes belong to the same file
 * even if the name is given to another meanwhile. readWholeFile then maps, locks, fills and
 * write-protects the pages, and closes the descriptor on every way out.
 */
#include "platform/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Regular files only, opened without waiting for a writer, as openSharedFile opens them.
int openRegular(const char* name, FileIdentity& identity)
{
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    identity.device = static_cast<uint64_t>(status.st_dev);
    identity.number = static_cast<uint64_t>(status.st_ino);
    identity.size = static_cast<int64_t>(status.st_size);
    identity.modifiedSeconds = static_cast<int64_t>(status.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<int64_t>(status.st_mtim.tv_nsec);
    return fd;
}

}  // namespace

void FileBytesRelease::operator()(uint8_t* bytes) const
{
    ::munmap(bytes, pages);
}

bool identifyFile(const char* name, FileIdentity& identity)
{
    const int fd = openRegular(name, identity);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

WholeFileResult readWholeFile(const char* name, int64_t limit, FileIdentity& identity, FileBytes& bytes)
{
    const int fd = openRegular(name, identity);
    if (fd < 0)
        return WholeFileResult::openFailed;
    // Here `identity` already holds the file's size, while `bytes` stays as the caller left it.
    if (identity.size > limit) {
        ::close(fd);
        return WholeFileResult::tooLarge;
    }
    // mmap refuses a length of 0, so an empty file still gets one byte mapped.
    const size_t pages = static_cast<size_t>(identity.size > 0 ? identity.size : 1);
    void* const  mapped = ::mmap(nullptr, pages, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        ::close(fd);
        return WholeFileResult::outOfMemory;
    }
    // Ownership passes before the first read, so that a failed read can unmap the pages with
    // reset.
    bytes = FileBytes(static_cast<uint8_t*>(mapped), FileBytesRelease{pages});
    ::mlock(mapped, pages);  // best effort: without the right to lock this much, the pages stay unlocked
    int64_t got = 0;
    while (got < identity.size) {
        const ssize_t n = ::read(fd, bytes.get() + got, static_cast<size_t>(identity.size - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            bytes.reset();
            return WholeFileResult::readFailed;
        }
        // The file ended sooner than its size at opening said.
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    ::mprotect(mapped, pages, PROT_READ);
    // A file of 1000 bytes cut to 600 while being read gives size 600; the deleter keeps 1000, the
    // length that was mapped.
    identity.size = got;
    return WholeFileResult::read;
}

}  // namespace platform
