// The player's file interface in the LV2 build, linked in place of the system's: a name opens
// the image the plug-in acquired for it, and every read, positioning and size is answered from
// that image, with the system's own answers (a read past the end delivers nothing, a position
// past the end is kept). Nothing here calls the system or waits for a lock but the open, which
// runs where the plug-in loads files, never on the audio thread; a handle holds its image until
// closed, so the image outlives every read.
#include "platform/File.h"

#include "lv2/tapedeck/FileImageRegistry.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace platform {

namespace {

struct OpenImage {
    std::shared_ptr<const lv2::FileImage> image;
    int64_t                               position = 0;
};

OpenImage& opened(FileHandle file)
{
    return *reinterpret_cast<OpenImage*>(file);
}

}  // namespace

FileHandle openSharedFile(const char* name)
{
    std::shared_ptr<const lv2::FileImage> image = lv2::FileImageRegistry::shared().find(name);
    if (!image)
        return invalidFileHandle;
    auto* const file = new (std::nothrow) OpenImage{std::move(image), 0};
    return file ? reinterpret_cast<FileHandle>(file) : invalidFileHandle;
}

bool readFile(FileHandle file, void* buffer, uint32_t bytes, uint32_t& bytesRead)
{
    OpenImage&    open = opened(file);
    const int64_t size = open.image->identity.size;
    const int64_t from = std::min(open.position, size);
    const int64_t count = std::min<int64_t>(bytes, size - from);
    std::memcpy(buffer, open.image->bytes.get() + from, static_cast<size_t>(count));
    open.position += count;
    bytesRead = static_cast<uint32_t>(count);
    return true;
}

int64_t seekFile(FileHandle file, int64_t position)
{
    if (position < 0)
        return -1;
    opened(file).position = position;
    return position;
}

int64_t tellFile(FileHandle file)
{
    return opened(file).position;
}

int64_t seekFileEnd(FileHandle file)
{
    OpenImage& open = opened(file);
    open.position = open.image->identity.size;
    return open.position;
}

void closeFile(FileHandle file)
{
    if (file != invalidFileHandle)
        delete &opened(file);
}

}  // namespace platform
