#include "lv2/tapedeck/FileImageMessages.h"

#include "lv2/tapedeck/FileImageLimit.h"

#include <cstdio>

namespace lv2 {

std::string imageRefusal(const std::string& path, const FileImageRegistry::Load& load, int64_t limit)
{
    char sizes[160];
    switch (load.result) {
    case platform::WholeFileResult::tooLarge:
        std::snprintf(sizes, sizeof sizes, " is %lld bytes, more than the limit of %lld bytes (%.4g MiB)",
                      static_cast<long long>(load.size), static_cast<long long>(limit), limit / 1048576.0);
        return path + sizes + " on a file held in memory (option <" + fileImageLimitUri + ">)";
    case platform::WholeFileResult::readFailed:
        return "cannot read " + path;
    case platform::WholeFileResult::outOfMemory:
        std::snprintf(sizes, sizeof sizes, "%lld", static_cast<long long>(load.size));
        return std::string("no memory to hold the ") + sizes + " bytes of " + path;
    case platform::WholeFileResult::openFailed:
    case platform::WholeFileResult::read:
        break;
    }
    return {};
}

}  // namespace lv2
