/*
 * Builds the one-line message before the base class is constructed, and keeps the exit status
 * beside it.
 */
#include "modhost/render/PatchError.h"

namespace modhost {

namespace {

std::string format(const std::string& file, int line, const std::string& key, const std::string& message)
{
    std::string text = file;
    if (line > 0)
        text += ":" + std::to_string(line);
    if (!key.empty())
        text += ": " + key;
    return text + ": " + message;
}

}  // namespace

PatchError::PatchError(const std::string& file, int line, const std::string& key, const std::string& message,
                       int status)
    : std::runtime_error(format(file, line, key, message)), exitStatus(status)
{
}

}  // namespace modhost
