// The entry-point record and entries by their module-side names, until every user names them in
// host/EntryPointAbi.h.
#pragma once

#include "host/EntryPointAbi.h"

namespace bandstack {

using host::entry::DispatcherEntry;
using host::entry::ModuleRecord;
using host::entry::moduleRecordMagic;
using host::entry::ProcessEntry;

}  // namespace bandstack
