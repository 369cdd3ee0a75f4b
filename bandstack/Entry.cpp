// The one export of an entry-point module library.
#include "bandstack/Entry.h"

#include <type_traits>

#define BANDSTACK_TEXT(x) #x
#define BANDSTACK_SYMBOL(prefix, name) BANDSTACK_TEXT(prefix) name

// The host finds the library's one export by the plain C name `main`. C++ keeps that name for a
// program's own entry, so the function carries another name in the source and `main` as its
// symbol, with the platform's prefix for C names ("_" on 32-bit Windows, none elsewhere).
MODULE_EXPORT host::entry::ModuleRecord* MODULE_CDECL entryMain(host::HostCallback callback) noexcept
    __asm__(BANDSTACK_SYMBOL(__USER_LABEL_PREFIX__, "main"));

// Makes an instance and hands over its record, or null. Makes no request of the host.
MODULE_EXPORT host::entry::ModuleRecord* MODULE_CDECL entryMain(host::HostCallback callback) noexcept
{
    bandstack::EntryModuleBase* const module = bandstack::createModule(callback);
    return module != nullptr ? module->moduleRecord() : nullptr;
}

// The host calls the export through this type.
static_assert(std::is_convertible_v<decltype(&entryMain), host::entry::MainExport>);
