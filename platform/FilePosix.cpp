#include "platform/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Regular files only, as on Windows: a directory would open here and fail only at the first read,
// and opening a named pipe would wait for a writer. O_NONBLOCK keeps that open from waiting.
FileHandle openSharedFile(const char* name)
{
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return invalidFileHandle;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return invalidFileHandle;
    }
    return static_cast<FileHandle>(fd);
}

bool readFile(FileHandle file, void* buffer, uint32_t bytes, uint32_t& bytesRead)
{
    // One request may take several system reads; stop early only at the end of the file.
    uint32_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::read(static_cast<int>(file), static_cast<char*>(buffer) + got, bytes - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            bytesRead = 0;
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<uint32_t>(n);
    }
    bytesRead = got;
    return true;
}

int64_t seekFile(FileHandle file, int64_t position)
{
    if (position < 0)
        return -1;
    const off_t at = ::lseek(static_cast<int>(file), static_cast<off_t>(position), SEEK_SET);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

int64_t tellFile(FileHandle file)
{
    const off_t at = ::lseek(static_cast<int>(file), 0, SEEK_CUR);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

int64_t seekFileEnd(FileHandle file)
{
    const off_t at = ::lseek(static_cast<int>(file), 0, SEEK_END);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

void closeFile(FileHandle file)
{
    ::close(static_cast<int>(file));
}

}  // namespace platform
