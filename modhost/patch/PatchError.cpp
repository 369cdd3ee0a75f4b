/*
 * Builds a fault's place and full message as one string; patchError returns the Error, and
 * throwing it is left to the caller.
 */
#include "modhost/patch/PatchError.h"

#include "modhost/patch/QuotedText.h"

namespace modhost {

std::string patchPlace(const std::string& file, int line, const std::string& key)
{
    std::string text = file;
    // overrideLine is -1, so this drops it as well as 0.
    if (line > 0)
        text += ":" + std::to_string(line);
    if (!key.empty())
        text += std::string(": ") + (line == overrideLine ? "--set " : "") + shortened(key);
    return text;
}

Error patchError(const std::string& file, int line, const std::string& key, const std::string& message, ErrorKind kind)
{
    return Error(kind, patchPlace(file, line, key) + ": " + message);
}

}  // namespace modhost
