#include "modhost/patch/PatchError.h"

#include "modhost/patch/QuotedText.h"

namespace modhost {

Error patchError(const std::string& file, int line, const std::string& key, const std::string& message, ErrorKind kind)
{
    std::string text = file;
    if (line > 0)
        text += ":" + std::to_string(line);
    if (!key.empty())
        text += ": " + shortened(key);
    return Error(kind, text + ": " + message);
}

}  // namespace modhost
