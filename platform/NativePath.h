// File names as the operating system's own file functions want them: what a host hands a module.
#pragma once

#include <string>

namespace platform {

// `path` made absolute in the platform's own form: unchanged in form on POSIX; on Windows a path
// with a drive letter and backslashes (under wine a Unix path /a/b becomes the DOS name of that
// file, such as Z:\a\b). Empty when the path cannot be converted.
std::string nativeAbsolutePath(const std::string& path);

// The file `name`, as a patch writes it (UTF-8), taken from `folder` (a name of this program's
// own, as its command line gives it) unless `name` is absolute, in the form this program and a
// module open files with. Unchanged in form on POSIX. On Windows an absolute name in the ANSI
// code page, which the modules' file functions take, or where the code page cannot spell it the
// file's short 8.3 name; empty when neither exists.
std::string patchFilePath(const std::string& folder, const std::string& name);

}  // namespace platform
