#include "modhost/lib/ModuleBinding.h"

#include "modhost/lib/EntryPointBinding.h"
#include "modhost/lib/FactoryExportBinding.h"

namespace modhost {

std::unique_ptr<ModuleBinding> ModuleBinding::create(const ModuleLibrary& library)
{
    if (library.generation() == Generation::factoryExport)
        return std::make_unique<FactoryExportBinding>(library);
    return std::make_unique<EntryPointBinding>(library);
}

}  // namespace modhost
