// File names as the operating system's own file functions want them: what a host hands a module.
#pragma once

#include <string>

namespace platform {

// `path` made absolute in the platform's own form: unchanged in form on POSIX; on Windows a path
// with a drive letter and backslashes (under wine a Unix path /a/b becomes the DOS name of that
// file, such as Z:\a\b). Empty when the path cannot be converted.
std::string nativeAbsolutePath(const std::string& path);

}  // namespace platform
