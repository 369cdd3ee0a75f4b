// The two exports the host finds by name in a factory-export library.
#include "tapedeck/Exports.h"

#include "tapedeck/AboutText.h"
#include "tapedeck/FilePlayerModule.h"

#include <new>
#include <type_traits>

namespace {

constexpr int32_t moduleRevision = 2230;

}  // namespace

// The revision is written whatever the index, into a record the host gave.
MODULE_EXPORT int32_t MODULE_CDECL getModuleProperties(int32_t index, host::ModuleProperties* properties) noexcept
{
    if (properties == nullptr)
        return 0;
    properties->revision = moduleRevision;
    if (index != 0)
        return 0;
    properties->id = tapedeck::moduleId;
    properties->name = tapedeck::moduleName;
    properties->about = tapedeck::aboutText;
    return 1;
}

// Makes no request of the host.
MODULE_EXPORT host::factory::ModuleRecord* MODULE_CDECL makeModule(int32_t index, int32_t selector,
                                                                   host::HostCallback callback,
                                                                   int32_t            hostValue) noexcept
{
    if (index != 0 || selector != host::factory::makeModuleSelector)
        return nullptr;
    auto* module = new (std::nothrow) tapedeck::FilePlayerModule(callback, hostValue);
    return module ? module->moduleRecord() : nullptr;
}

// The host calls the exports through these types.
static_assert(std::is_convertible_v<decltype(&getModuleProperties), host::factory::GetModulePropertiesExport>);
static_assert(std::is_convertible_v<decltype(&makeModule), host::factory::MakeModuleExport>);
