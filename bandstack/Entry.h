// The one export of a module library of the entry-point generation, `main`, and what the library
// makes when the host calls it.
#pragma once

#include "bandstack/EntryModuleBase.h"
#include "host/EntryPointAbi.h"
#include "host/HostCallback.h"
#include "platform/Abi.h"

#define BANDSTACK_TEXT(x) #x
#define BANDSTACK_SYMBOL(prefix, name) BANDSTACK_TEXT(prefix) name

// The host finds the export by the plain C name `main`. C++ keeps that name for a program's own
// entry, so the function carries another name in the source and `main` as its symbol, with the
// platform's prefix for C names ("_" on 32-bit Windows, none elsewhere). Makes an instance and
// hands over its record, or null; makes no request of the host.
MODULE_EXPORT host::entry::ModuleRecord* MODULE_CDECL entryMain(host::HostCallback callback) noexcept
    __asm__(BANDSTACK_SYMBOL(__USER_LABEL_PREFIX__, "main"));

namespace bandstack {

// A new instance of the library's module type, constructed with `callback`, or null when no
// storage is left. Defined once by each module library.
EntryModuleBase* createModule(host::HostCallback callback);

}  // namespace bandstack
