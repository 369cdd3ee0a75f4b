// What a module library of the entry-point generation makes when the host calls `main`.
#pragma once

#include "bandstack/EntryModuleBase.h"
#include "host/HostCallback.h"

namespace bandstack {

// A new instance of the library's module type, constructed with `callback`, or null when no
// storage is left. Defined once by each module library.
EntryModuleBase* createModule(host::HostCallback callback);

}  // namespace bandstack
