/*
 * Picks the binding for a library's generation and guards the way to the dispatcher: without a
 * record a call yields 0.
 */
#include "modhost/lib/ModuleBinding.h"

#include "modhost/lib/EntryPointBinding.h"
#include "modhost/lib/FactoryExportBinding.h"

namespace modhost {

int32_t ModuleBinding::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt)
{
    if (!moduleRecord)
        return 0;
    const int32_t result = callDispatcher(opcode, index, value, ptr, opt);
    // Cleared only after the call, so record() still answers while the module closes itself.
    if (opcode == opcodes.close)  // the module destroyed itself
        moduleRecord = nullptr;
    return result;
}

std::unique_ptr<ModuleBinding> ModuleBinding::create(const ModuleLibrary& library)
{
    if (library.generation() == Generation::factoryExport)
        return std::make_unique<FactoryExportBinding>(library);
    return std::make_unique<EntryPointBinding>(library);
}

}  // namespace modhost
