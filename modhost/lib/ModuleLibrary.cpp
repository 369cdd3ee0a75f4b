#include "modhost/lib/ModuleLibrary.h"

#include "modhost/lib/Error.h"

namespace modhost {

void ModuleLibrary::load(const std::string& path)
{
    std::string error;
    if (!library.load(path, error))
        throw Error(ErrorKind::library, error);
    libraryPath = path;
    getModuleProperties = reinterpret_cast<host::factory::GetModulePropertiesExport>(library.symbol("getModuleProperties"));
    makeModule = reinterpret_cast<host::factory::MakeModuleExport>(library.symbol("makeModule"));
    entryMain = reinterpret_cast<host::entry::MainExport>(library.symbol("main"));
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

std::string moduleLibraryPath(const std::string& name, const std::string& folder)
{
#if defined(_WIN32)
    const std::string suffix = ".dll";
#else
    const std::string suffix = ".so";
#endif
    const bool namesFile = name.find_first_of("/\\") != std::string::npos
                        || (name.size() > 4 && (name.compare(name.size() - 4, 4, ".dll") == 0
                                                || name.compare(name.size() - 3, 3, ".so") == 0));
    return namesFile ? name : folder + "/" + name + suffix;
}

}  // namespace modhost
