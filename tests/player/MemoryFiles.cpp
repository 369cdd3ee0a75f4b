/*
 * Implements the platform file functions over byte vectors kept in a map by name. Opening looks a
 * name up and appends a handle entry; reads, seeks and closes then go through that entry. The
 * files, handles, call log and opened names are function-local statics that last for the whole
 * process, and nothing here empties them.
 */
#include "MemoryFiles.h"

#include "platform/File.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace memoryfiles {

namespace {

// A null bytes pointer marks a closed handle. Otherwise it points at the vector inside the map,
// which stays in place when other names are added.
struct OpenFile {
    const std::vector<uint8_t>* bytes;
    int64_t                     position;
};

std::map<std::string, std::vector<uint8_t>>& files()
{
    static std::map<std::string, std::vector<uint8_t>> stored;
    return stored;
}

std::vector<OpenFile>& handles()
{
    static std::vector<OpenFile> open;
    return open;
}

OpenFile* find(platform::FileHandle file)
{
    // Handles are the index plus one, so the first open gives 1 for index 0, and 0 or less is
    // refused before indexing.
    if (file < 1 || static_cast<size_t>(file) > handles().size() || !handles()[static_cast<size_t>(file) - 1].bytes)
        return nullptr;
    return &handles()[static_cast<size_t>(file) - 1];
}

}  // namespace

void add(const std::string& name, std::vector<uint8_t> bytes)
{
    files()[name] = std::move(bytes);
}

std::vector<Call>& log()
{
    static std::vector<Call> calls;
    return calls;
}

std::vector<std::string>& opened()
{
    static std::vector<std::string> names;
    return names;
}

}  // namespace memoryfiles

namespace platform {

using namespace memoryfiles;

FileHandle openSharedFile(const char* name)
{
    opened().push_back(name);
    const auto found = files().find(name);
    if (found == files().end())
        return invalidFileHandle;
    handles().push_back(OpenFile{&found->second, 0});
    return static_cast<FileHandle>(handles().size());
}

bool readFile(FileHandle file, void* buffer, uint32_t bytes, uint32_t& bytesRead)
{
    OpenFile* open = find(file);
    if (!open)
        return false;
    log().push_back(Call{Call::read, open->position, bytes});
    const int64_t size = static_cast<int64_t>(open->bytes->size());
    // A seek may go past the end, so this is held at zero and the read succeeds with no bytes.
    // With 100 bytes, asking for 32 at position 90 gives 10, at 120 none.
    const int64_t available = std::max<int64_t>(0, size - open->position);
    bytesRead = static_cast<uint32_t>(std::min<int64_t>(bytes, available));
    if (bytesRead)
        std::memcpy(buffer, open->bytes->data() + open->position, bytesRead);
    open->position += bytesRead;
    return true;
}

int64_t seekFile(FileHandle file, int64_t position)
{
    OpenFile* open = find(file);
    if (!open || position < 0)
        return -1;
    log().push_back(Call{Call::seek, position, 0});
    open->position = position;
    return position;
}

int64_t tellFile(FileHandle file)
{
    OpenFile* open = find(file);
    return open ? open->position : -1;
}

// A size query rather than a move the reads depend on: not logged.
int64_t seekFileEnd(FileHandle file)
{
    OpenFile* open = find(file);
    if (!open)
        return -1;
    open->position = static_cast<int64_t>(open->bytes->size());
    return open->position;
}

void closeFile(FileHandle file)
{
    // The entry stays in the vector, so the numbers of other handles still hold and a closed
    // number is not handed out again.
    if (OpenFile* open = find(file))
        open->bytes = nullptr;
}

}  // namespace platform
