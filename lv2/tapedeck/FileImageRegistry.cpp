#include "lv2/tapedeck/FileImageRegistry.h"

#include <new>
#include <string_view>

namespace lv2 {

FileImageRegistry& FileImageRegistry::shared()
{
    static FileImageRegistry registry;
    return registry;
}

FileImageRegistry::Load FileImageRegistry::acquire(const std::string& name, int64_t limit)
{
    platform::FileIdentity identity;
    if (!platform::identifyFile(name.c_str(), identity))
        return Load{nullptr, platform::WholeFileResult::openFailed, 0};
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (std::shared_ptr<const FileImage> held = findSame(identity)) {
            byName[name] = held;
            return Load{std::move(held), platform::WholeFileResult::read, identity.size};
        }
    }

    auto image = std::shared_ptr<FileImage>(new (std::nothrow) FileImage);
    if (!image)
        return Load{nullptr, platform::WholeFileResult::outOfMemory, identity.size};
    const platform::WholeFileResult result =
        platform::readWholeFile(name.c_str(), limit, image->identity, image->bytes);
    if (result != platform::WholeFileResult::read)
        return Load{nullptr, result, image->identity.size};

    const std::lock_guard<std::mutex> guard(lock);
    // Another instance may have read the same file meanwhile: one image is kept, the other freed.
    std::shared_ptr<const FileImage> kept = findSame(image->identity);
    if (!kept)
        kept = std::move(image);
    byName[name] = kept;
    const int64_t size = kept->identity.size;
    return Load{std::move(kept), platform::WholeFileResult::read, size};
}

std::shared_ptr<const FileImage> FileImageRegistry::find(const char* name)
{
    const std::lock_guard<std::mutex> guard(lock);
    const auto                        found = byName.find(std::string_view(name));
    return found == byName.end() ? nullptr : found->second.lock();
}

// With the lock held: an image of the file in this state, while someone holds it. Names whose
// image is gone are forgotten on the way.
std::shared_ptr<const FileImage> FileImageRegistry::findSame(const platform::FileIdentity& identity)
{
    std::shared_ptr<const FileImage> same;
    for (auto entry = byName.begin(); entry != byName.end();) {
        std::shared_ptr<const FileImage> image = entry->second.lock();
        if (!image) {
            entry = byName.erase(entry);
            continue;
        }
        if (!same && image->identity == identity)
            same = std::move(image);
        ++entry;
    }
    return same;
}

}  // namespace lv2
