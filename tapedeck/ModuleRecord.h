// The factory-export record and entries by their module-side names, until every user names them
// in host/FactoryExportAbi.h.
#pragma once

#include "host/FactoryExportAbi.h"

namespace tapedeck {

using host::factory::DispatcherEntry;
using host::factory::EventEntry;
using host::factory::ModuleRecord;
using host::factory::moduleRecordMagic;
using host::factory::ProcessEntry;
using host::factory::ProcessRoutine;
using host::factory::ProcessRoutineInfo;

}  // namespace tapedeck
