// A module library loaded the way the host application loads one: by path, with its generation
// told apart by its exports.
#pragma once

#include "host/EntryPointAbi.h"
#include "host/FactoryExportAbi.h"
#include "platform/SharedLibrary.h"

#include <string>

namespace modhost {

enum class Generation {
    factoryExport,  // getModuleProperties and makeModule
    entryPoint,     // main
};

class ModuleLibrary {
public:
    // Loads the library and finds its exports; throws Error (library) when it is no module library.
    void load(const std::string& path);

    const std::string& path() const { return libraryPath; }
    Generation         generation() const { return kind; }

    // The exports; null where the library's generation has none.
    host::factory::GetModulePropertiesExport getModuleProperties = nullptr;
    host::factory::MakeModuleExport          makeModule = nullptr;
    host::entry::MainExport                  entryMain = nullptr;

private:
    platform::SharedLibrary library;
    std::string             libraryPath;
    Generation              kind = Generation::factoryExport;
};

// True when `name` is the path of a library file (it has a folder or a library suffix), false for a
// module's short name such as "tapedeck".
bool namesLibraryFile(const std::string& name);
// "tapedeck.so" for "tapedeck" (".dll" on Windows).
std::string libraryFileName(const std::string& name);

// The library file of a module by its short name ("tapedeck") in `folder`, or `name` unchanged when
// it already names a file.
std::string moduleLibraryPath(const std::string& name, const std::string& folder);

}  // namespace modhost
