// The module type the bandstack library makes.
#include "bandstack/Entry.h"
#include "bandstack/EqualizerModule.h"

#include <new>

namespace bandstack {

EntryModuleBase* createModule(host::HostCallback callback)
{
    return new (std::nothrow) EqualizerModule(callback);
}

}  // namespace bandstack
