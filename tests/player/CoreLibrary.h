// The player built from its sources into the test binary and made without a library file: as
// the module plays, in steady runs, or driven one full step per sample.
#pragma once

#include "modhost/lib/ModuleLibrary.h"
#include "tapedeck/FilePlayerModule.h"

namespace playertest {

host::factory::ModuleRecord* MODULE_CDECL makeCoreModule(int32_t, int32_t, host::HostCallback callback,
                                                         int32_t hostValue);

const modhost::ModuleLibrary& coreLibrary();
const modhost::ModuleLibrary& sampleBySampleLibrary();

}  // namespace playertest
