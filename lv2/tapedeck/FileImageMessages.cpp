#include "lv2/tapedeck/FileImageMessages.h"

#include "lv2/tapedeck/FileImageLimit.h"

namespace lv2 {

bool logImageRefusal(LV2_Log_Logger& logger, const std::string& path, const FileImageRegistry::Load& load,
                     int64_t limit)
{
    switch (load.result) {
    case platform::WholeFileResult::tooLarge:
        lv2_log_error(&logger,
                      "tapedeck: %s is %lld bytes, more than the limit of %lld bytes (%.4g MiB) on a file held in "
                      "memory (option <%s>); playing silence\n",
                      path.c_str(), static_cast<long long>(load.size), static_cast<long long>(limit), limit / 1048576.0,
                      fileImageLimitUri);
        return true;
    case platform::WholeFileResult::readFailed:
        lv2_log_error(&logger, "tapedeck: cannot read %s; playing silence\n", path.c_str());
        return true;
    case platform::WholeFileResult::outOfMemory:
        lv2_log_error(&logger, "tapedeck: no memory to hold the %lld bytes of %s; playing silence\n",
                      static_cast<long long>(load.size), path.c_str());
        return true;
    case platform::WholeFileResult::openFailed:
    case platform::WholeFileResult::read:
        break;
    }
    return false;
}

}  // namespace lv2
