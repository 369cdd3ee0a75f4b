// Loading a module library and finding its exports: what a host does with a plug-in.
#pragma once

#include <string>

namespace platform {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;

    // Loads the library at `path`; on failure answers false and `error` says why.
    bool load(const std::string& path, std::string& error);

    // The address of the export `name`, or null.
    void* symbol(const char* name) const;

    bool loaded() const { return handle != nullptr; }

private:
    void* handle = nullptr;
};

}  // namespace platform
