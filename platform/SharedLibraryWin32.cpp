/*
 * Holds one Windows module handle and frees it on destruction or when another library replaces it.
 * A load first checks that the path is a regular file, then its PE image, and only then asks the
 * system, so the first two faults get plain words.
 */
#include "platform/SharedLibrary.h"

#include "platform/FileSystem.h"
#include "platform/LibraryImage.h"
#include "platform/WindowsError.h"

#include <windows.h>

#include <utility>

namespace platform {

SharedLibrary::~SharedLibrary()
{
    if (handle)
        FreeLibrary(static_cast<HMODULE>(handle));
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}

// The swap hands this object's old library to `other`, whose destructor frees it.
SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    std::swap(handle, other.handle);
    return *this;
}

bool SharedLibrary::load(const std::string& path, std::string& error)
{
    // Only a regular file: loading a named pipe would wait for a writer forever.
    const FileFault fault = regularFileFault(path);
    if (fault) {
        error = path + " " + fault.words;
        return false;
    }
    const std::string imageFault = libraryImageFault(path);
    if (!imageFault.empty()) {
        error = path + " " + imageFault;
        return false;
    }
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        error = "cannot load " + path + ": " + windowsErrorText(GetLastError());
        return false;
    }
    // The old library goes only after the new one has loaded, so a failed load leaves the earlier
    // one usable. Addresses that symbol gave from the old one end here.
    if (handle)
        FreeLibrary(static_cast<HMODULE>(handle));
    handle = module;
    return true;
}

void* SharedLibrary::symbol(const char* name) const
{
    return handle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name)) : nullptr;
}

}  // namespace platform
