#include "platform/SharedLibrary.h"

#include "platform/FileSystem.h"
#include "platform/LibraryImage.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

SharedLibrary::~SharedLibrary()
{
    if (handle)
        dlclose(handle);
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    std::swap(handle, other.handle);
    return *this;
}

bool SharedLibrary::load(const std::string& path, std::string& error)
{
    // A bare name would be searched on the system's library path; a host names a file.
    const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
    // Only a regular file: loading a named pipe would wait for a writer forever.
    const FileFault fault = regularFileFault(name);
    if (fault) {
        error = path + " " + fault.words;
        return false;
    }
    const std::string imageFault = libraryImageFault(name);
    if (!imageFault.empty()) {
        error = path + " " + imageFault;
        return false;
    }
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = why ? why : "cannot load " + path;
        return false;
    }
    if (handle)
        dlclose(handle);
    handle = library;
    return true;
}

void* SharedLibrary::symbol(const char* name) const
{
    // dlsym on a library handle searches that library first, so a module's own "main" is found
    // ahead of the host program's.
    return handle ? dlsym(handle, name) : nullptr;
}

}  // namespace platform
