// The one export of an entry-point module library.
#include "bandstack/Entry.h"

#include <type_traits>

MODULE_EXPORT host::entry::ModuleRecord* MODULE_CDECL entryMain(host::HostCallback callback) noexcept
{
    bandstack::EntryModuleBase* const module = bandstack::createModule(callback);
    return module != nullptr ? module->moduleRecord() : nullptr;
}

// The host calls the export through this type.
static_assert(std::is_convertible_v<decltype(&entryMain), host::entry::MainExport>);
