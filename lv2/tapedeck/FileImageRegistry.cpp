#include "lv2/tapedeck/FileImageRegistry.h"

#include <algorithm>
#include <iterator>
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
            remember(name, held);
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
    remember(name, kept);
    const int64_t size = kept->identity.size;
    return Load{std::move(kept), platform::WholeFileResult::read, size};
}

std::shared_ptr<const FileImage> FileImageRegistry::find(const char* name)
{
    const std::lock_guard<std::mutex> guard(lock);
    const auto                        found = byName.find(std::string_view(name));
    if (found == byName.end())
        return nullptr;
    for (const std::weak_ptr<const FileImage>& held : found->second)
        if (std::shared_ptr<const FileImage> image = held.lock())
            return image;
    return nullptr;
}

// With the lock held: an image of the file in this state, while someone holds it. Images no one
// holds, and names left with none, are forgotten on the way.
std::shared_ptr<const FileImage> FileImageRegistry::findSame(const platform::FileIdentity& identity)
{
    std::shared_ptr<const FileImage> same;
    for (auto entry = byName.begin(); entry != byName.end();) {
        Images& images = entry->second;
        images.erase(std::remove_if(images.begin(), images.end(),
                                    [](const std::weak_ptr<const FileImage>& held) { return held.expired(); }),
                     images.end());
        for (const std::weak_ptr<const FileImage>& held : images) {
            std::shared_ptr<const FileImage> image = held.lock();
            if (!same && image && image->identity == identity)
                same = std::move(image);
        }
        entry = images.empty() ? byName.erase(entry) : std::next(entry);
    }
    return same;
}

// With the lock held: the image as the latest under the name.
void FileImageRegistry::remember(const std::string& name, const std::shared_ptr<const FileImage>& image)
{
    Images& images = byName[name];
    images.erase(std::remove_if(images.begin(), images.end(),
                                [&](const std::weak_ptr<const FileImage>& held) {
                                    return held.expired() || held.lock() == image;
                                }),
                 images.end());
    images.insert(images.begin(), image);
}

}  // namespace lv2
