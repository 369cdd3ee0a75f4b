/*
 * Loads a library, tells its generation from its exports, and turns short module names into file
 * names. The exports are looked up once in load and kept as pointers, which the bindings call
 * directly.
 */
#include "modhost/lib/ModuleLibrary.h"

#include "modhost/lib/Error.h"

namespace modhost {

void ModuleLibrary::load(const std::string& path)
{
    std::string error;
    if (!library.load(path, error))
        throw Error(ErrorKind::library, error);
    libraryPath = path;
    getModuleProperties =
        reinterpret_cast<host::factory::GetModulePropertiesExport>(library.symbol("getModuleProperties"));
    makeModule = reinterpret_cast<host::factory::MakeModuleExport>(library.symbol("makeModule"));
    entryMain = reinterpret_cast<host::entry::MainExport>(library.symbol("main"));
    // Both factory exports are needed, and they win over main when a library has all three.
    if (getModuleProperties && makeModule) {
        kind = Generation::factoryExport;
        return;
    }
    if (entryMain) {
        kind = Generation::entryPoint;
        return;
    }
    throw Error(ErrorKind::library,
                path + " is no module library: it exports neither getModuleProperties and makeModule, nor main");
}

bool namesLibraryFile(const std::string& name)
{
    const auto endsWith = [&](const char* end) {
        const size_t n = std::char_traits<char>::length(end);
        // The name must be longer than the suffix, so ".so" alone does not count. Both suffixes
        // are recognised on every platform.
        return name.size() > n && name.compare(name.size() - n, n, end) == 0;
    };
    return name.find_first_of("/\\") != std::string::npos || endsWith(".dll") || endsWith(".so");
}

std::string libraryFileName(const std::string& name)
{
#if defined(_WIN32)
    return name + ".dll";
#else
    return name + ".so";
#endif
}

std::string moduleLibraryPath(const std::string& name, const std::string& folder)
{
    // On Linux "tapedeck" in "mods" gives "mods/tapedeck.so", while "a/tapedeck.so" ignores the
    // folder.
    return namesLibraryFile(name) ? name : folder + "/" + libraryFileName(name);
}

}  // namespace modhost
