// The files held in memory for the players of this library, one image per file however many
// instances and voices play it. An image lives while someone holds it: the plug-in that chose the
// file, and every open handle of a player on it. Whoever lets go last frees it, so the holders
// let go on the worker's thread, at deactivation or at cleanup, never on the audio thread.
//
// Thread-safe. Only the threads that load files take its lock; the audio thread never calls it.
#pragma once

#include "lv2/tapedeck/FileImage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lv2 {

class FileImageRegistry {
public:
    struct Load {
        std::shared_ptr<const FileImage> image;  // null unless result is read
        platform::WholeFileResult        result;
        int64_t                          size;  // the file's bytes as it stood, when it could be opened
    };

    // The one registry of the loaded library.
    static FileImageRegistry& shared();

    // The image of the named file as it stands now: the one held already when the file is
    // unchanged since it was read (under this name or another), otherwise read anew, unless it
    // is larger than `limit` bytes. The file is read without the registry's lock, so that other
    // instances find their images meanwhile.
    Load acquire(const std::string& name, int64_t limit);

    // The image last acquired under this name of those someone holds; otherwise null. An
    // instance that holds an earlier version of a file rewritten since finds its own once the
    // instance that read the rewritten one has let go of it.
    std::shared_ptr<const FileImage> find(const char* name);

private:
    using Images = std::vector<std::weak_ptr<const FileImage>>;  // the latest first

    std::shared_ptr<const FileImage> findSame(const platform::FileIdentity& identity);
    void                             remember(const std::string& name, const std::shared_ptr<const FileImage>& image);

    std::mutex                                 lock;
    std::map<std::string, Images, std::less<>> byName;
};

}  // namespace lv2
