/*
 * Answers questions about paths and puts finished files in place with POSIX calls, keeping no
 * state between calls. The reading functions share one route: openRegular looks at the path, opens
 * it and looks again at the descriptor, and its caller closes what it gets. Results of stat and
 * errno become a FileFault through kindFault and errorFault. Writing goes through
 * createUniqueFile, which leaves an empty file under a new name, and replaceFile, which renames a
 * file over its target.
 */
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The link case can arise only for a mode from lstat, as in replaceFault; stat and fstat describe
// what a link leads to.
FileFault kindFault(mode_t mode)
{
    if (S_ISDIR(mode))
        return {FileFault::Kind::folder, "is a folder"};
    if (S_ISLNK(mode))
        return {FileFault::Kind::link, "is a symbolic link"};
    if (!S_ISREG(mode))
        return {FileFault::Kind::notRegular, "is not a regular file (a device, a pipe or a socket)"};
    return {};
}

// ENOTDIR means that a parent in the path is no folder, as in "a.txt/b" where a.txt is a file, so
// nothing can exist there.
FileFault errorFault(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return {FileFault::Kind::missing, "does not exist"};
    return {FileFault::Kind::unreadable, std::string("cannot be read: ") + std::strerror(error)};
}

// Looked at before it is opened, since opening a device may act on it; then opened without
// waiting, in case it was exchanged meanwhile for a pipe (which would wait for a writer) or a
// device. The descriptor reads blocking again once it is known to be a regular file.
int openRegular(const std::string& path, FileFault& fault)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        fault = errorFault(errno);
        return -1;
    }
    fault = kindFault(status.st_mode);
    if (fault)
        return -1;
    // O_NOCTTY keeps a terminal opened here from becoming the controlling terminal of the process.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        fault = errorFault(errno);
        return -1;
    }
    fault = ::fstat(fd, &status) != 0 ? errorFault(errno) : kindFault(status.st_mode);
    // The flags are read back first so that only O_NONBLOCK is cleared and the others stay.
    if (!fault && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        fault = errorFault(errno);
    if (fault) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

FileFault regularFileFault(const std::string& path)
{
    FileFault fault;
    const int fd = openRegular(path, fault);
    if (fd >= 0)
        ::close(fd);
    return fault;
}

FileFault readRegularFile(const std::string& path, size_t limit, std::string& contents)
{
    FileFault fault;
    const int fd = openRegular(path, fault);
    if (fd < 0)
        return fault;
    // Cleared only once the file is open: a fault in opening leaves the caller's string alone,
    // while a later one leaves the part read so far.
    contents.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fault = errorFault(errno);
            break;
        }
        if (n == 0)
            break;
        // Tested before appending, so contents never outgrows the limit, even if the file grows
        // meanwhile. With a limit of 100000, reads of 65536 and 34464 bytes just fit; one byte
        // more is tooLarge.
        if (contents.size() + static_cast<size_t>(n) > limit) {
            fault = {FileFault::Kind::tooLarge, "is larger than " + std::to_string(limit) + " bytes"};
            break;
        }
        contents.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return fault;
}

// Uses lstat because rename would replace a link itself, not the file behind it.
FileFault replaceFault(const std::string& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return errno == ENOENT ? FileFault() : errorFault(errno);
    return kindFault(status.st_mode);
}

// Inode numbers are unique only within one device, so both are recorded. On failure identity is
// left unchanged.
bool fileIdentity(const std::string& path, FileIdentity& identity)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return false;
    identity.volume = static_cast<uint64_t>(status.st_dev);
    identity.index = static_cast<uint64_t>(status.st_ino);
    return true;
}

bool standardOutputIdentity(FileIdentity& identity)
{
    struct stat status;
    if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    identity.volume = static_cast<uint64_t>(status.st_dev);
    identity.index = static_cast<uint64_t>(status.st_ino);
    return true;
}

std::string createUniqueFile(const std::string& stem, const std::string& suffix, std::string& error)
{
    // The mode a new file gets from the user's umask, as any program's output does.
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const std::string name = stem + std::to_string(::getpid()) + "-" + std::to_string(attempt) + suffix;
        // O_EXCL makes the test for an existing name and the creation one step, so two processes
        // cannot both get it. Stem "out." in process 4711 with suffix ".tmp" gives
        // "out.4711-0.tmp", then "out.4711-1.tmp" if that is taken.
        const int         fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Only a taken name is worth another number; other errors end the search.
        if (errno != EEXIST) {
            error = std::strerror(errno);
            return {};
        }
    }
    error = "every temporary name is taken";
    return {};
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error)
{
    // Across two file systems rename fails, and `from` stays where it was.
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    error = std::strerror(errno);
    return false;
}

bool removeFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

}  // namespace platform
