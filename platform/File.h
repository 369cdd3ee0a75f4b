// Reading files that other programs may be reading and writing at the same time: the file
// functions of the system, and nothing else.
#pragma once

#include <cstdint>

namespace platform {

using FileHandle = intptr_t;
constexpr FileHandle invalidFileHandle = -1;

// Opens an existing file for reading, sharing it for reading and writing with other programs.
// The name is passed to the system unchanged. Answers invalidFileHandle when that fails.
FileHandle openSharedFile(const char* name);

// Reads up to `bytes` bytes at the file position and moves it past them. False when the read
// failed; otherwise `bytesRead` says how many arrived (0 at the end of the file).
bool readFile(FileHandle file, void* buffer, uint32_t bytes, uint32_t& bytesRead);

// Moves the file position to `position` bytes from the start. Answers the new position as the
// system reports it, or -1 when the system refused.
int64_t seekFile(FileHandle file, int64_t position);

// Answers the file position, or -1.
int64_t tellFile(FileHandle file);

// Moves the file position to the end of the file and answers it, which is the file's size as it
// stands now; -1 when the system refused.
int64_t seekFileEnd(FileHandle file);

void closeFile(FileHandle file);

}  // namespace platform
