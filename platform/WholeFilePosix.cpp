#include "platform/WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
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

bool identifyFile(const char* name, FileIdentity& identity)
{
    const int fd = openRegular(name, identity);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

WholeFileResult readWholeFile(const char* name, int64_t limit, FileIdentity& identity,
                              std::unique_ptr<uint8_t[]>& bytes)
{
    const int fd = openRegular(name, identity);
    if (fd < 0)
        return WholeFileResult::openFailed;
    if (identity.size > limit) {
        ::close(fd);
        return WholeFileResult::tooLarge;
    }
    bytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(identity.size > 0 ? identity.size : 1)]);
    if (!bytes) {
        ::close(fd);
        return WholeFileResult::outOfMemory;
    }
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
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    identity.size = got;
    return WholeFileResult::read;
}

}  // namespace platform
