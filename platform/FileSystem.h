// What a host needs of the file system beyond reading: what a path names, whether two names lead
// to one file, reading a small file whole, and putting a finished file in place. Nothing here
// opens a file in a way that could wait (a named pipe with no writer, a device).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Why a path cannot be used as asked: the kind for the caller to act on, and the words for the
// user, which follow the path in a message ("does not exist", "is a folder", ...).
struct FileFault {
    enum class Kind {
        none,        // no fault: the words are empty
        missing,     // "does not exist"
        folder,      // "is a folder"
        link,        // "is a symbolic link"
        notRegular,  // "is not a regular file (a device, a pipe or a socket)"
        unreadable,  // "cannot be read: ..." with the system's reason
        tooLarge,    // "is larger than ... bytes"
    };

    Kind        kind = Kind::none;
    std::string words;

    explicit operator bool() const { return kind != Kind::none; }
};

// Why `path` cannot be opened and read as a regular file, or none when it can. Links are
// followed.
FileFault regularFileFault(const std::string& path);

// Reads the regular file `path` whole into `contents` when it holds at most `limit` bytes.
// Answers none, or why not: a fault of regularFileFault, or tooLarge.
FileFault readRegularFile(const std::string& path, size_t limit, std::string& contents);

// Why whatever is at `path` must not be replaced by a new file (a folder, a symbolic link, not a
// regular file, or unreadable), or none when the path is absent or a regular file.
FileFault replaceFault(const std::string& path);

// The file a path leads to, links followed, as the system tells files apart.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    // A volume of 0 is one the system did not tell (wine, for standard output): the index decides.
    bool operator==(const FileIdentity& other) const
    {
        return (volume == other.volume || volume == 0 || other.volume == 0) && index == other.index;
    }
};

// False when nothing is at `path` (or the system does not say).
bool fileIdentity(const std::string& path, FileIdentity& identity);
// The file standard output writes to; false when it is no file on a disk (a pipe, a terminal).
bool standardOutputIdentity(FileIdentity& identity);

// Creates a new empty file of a name no other file has, `stem` followed by a number and
// `suffix`, and answers its name, or empty with `error` set.
std::string createUniqueFile(const std::string& stem, const std::string& suffix, std::string& error);

// Puts the file `from` in the place of `to` in one step: whoever opens `to` finds either the old
// file or the new one, never neither. Both names must lie on one volume. False with `error` set.
bool replaceFile(const std::string& from, const std::string& to, std::string& error);

// Removes a file; false when it was not there or could not be removed.
bool removeFile(const std::string& path);

}  // namespace platform
