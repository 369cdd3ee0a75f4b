// The two exports of the player's library, which the host finds by name: declared here for the
// hosts that link the library's code instead of loading it.
#pragma once

#include "host/FactoryExportAbi.h"
#include "host/HostCallback.h"
#include "host/ModuleProperties.h"
#include "platform/Abi.h"

#include <cstdint>

// Names the one module type of the library, or answers 0 (see GetModulePropertiesExport).
MODULE_EXPORT int32_t MODULE_CDECL getModuleProperties(int32_t index, host::ModuleProperties* properties) noexcept;

// Creates an instance and hands over its record, or null (see MakeModuleExport).
MODULE_EXPORT host::factory::ModuleRecord* MODULE_CDECL makeModule(int32_t index, int32_t selector,
                                                                   host::HostCallback callback,
                                                                   int32_t            hostValue) noexcept;
