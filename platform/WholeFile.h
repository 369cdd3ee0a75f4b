// Reading a file whole into memory, for a reader that must later serve it without the system:
// the bytes as stored, and what tells this state of the file from a later one. The bytes get
// pages of their own, locked in memory when the process may lock that much (so that no read of
// them waits for the disk to give them back from swap), and are made read-only once read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

// The same file unchanged since: the same device and file number, size and modification time.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t number = 0;
    int64_t  size = 0;
    int64_t  modifiedSeconds = 0;
    int64_t  modifiedNanoseconds = 0;

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && number == other.number && size == other.size &&
               modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
    }
};

enum class WholeFileResult {
    read,
    openFailed,   // missing, unreadable, or not a regular file
    tooLarge,     // larger than the limit; nothing was read
    readFailed,   // the system failed a read
    outOfMemory,  // no memory for the bytes
};

// The identity of the named regular file as it stands; false when it cannot be opened as one.
bool identifyFile(const char* name, FileIdentity& identity);

// Frees the pages of FileBytes.
struct FileBytesRelease {
    size_t pages = 0;  // bytes mapped
    void   operator()(uint8_t* bytes) const;
};
using FileBytes = std::unique_ptr<uint8_t[], FileBytesRelease>;

// Reads the named regular file whole into `bytes` (identity.size of them), unless it holds more
// than `limit` bytes. A file that another program changes meanwhile gives the bytes it held up to
// the size it had when opened, or fewer where it ended sooner (identity.size says how many).
WholeFileResult readWholeFile(const char* name, int64_t limit, FileIdentity& identity, FileBytes& bytes);

}  // namespace platform
