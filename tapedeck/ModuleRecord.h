// The record a factory-export instance hands to the host, and the entries the host calls through it.
#pragma once

#include "host/ModuleEvent.h"
#include "platform/Abi.h"

#include <cstddef>
#include <cstdint>

namespace tapedeck {

struct ModuleRecord;

// The host's request entry: finds the module through record->object.
using DispatcherEntry = int32_t(MODULE_CDECL*)(ModuleRecord* record, int32_t opcode, int32_t index,
                                               int32_t value, void* ptr, float opt);
// A process routine, called by the host once per block with record->object (not the record).
// Its result has no meaning.
using ProcessEntry = int32_t(MODULE_CDECL*)(void* object, int32_t bufferOffset, int32_t sampleCount);
// Delivers one event, applied at once, again with record->object.
using EventEntry = void(MODULE_CDECL*)(void* object, host::ModuleEvent* event);

constexpr uint32_t moduleRecordMagic = 0x72100168;

// Written once by the constructor; afterwards the module rewrites only `process` and reads only
// `object`. The host reads it by offset.
struct ModuleRecord {             // twelve 32-bit words on the host's platform
    uint32_t        magic;        //  0  moduleRecordMagic
    int32_t         one;          //  4  1, for the host
    int32_t         hostValue;    //  8  makeModule's fourth argument, for the host
    void*           object;       // 12  the module object that embeds the record
    uint32_t        unused16;     // 16  0
    DispatcherEntry dispatcher;   // 20
    ProcessEntry    process;      // 24  the current process routine
    EventEntry      event;        // 28
    uint32_t        unused32[4];  // 32  0
};
#if HOST_ABI_32BIT
static_assert(sizeof(ModuleRecord) == 48);
static_assert(offsetof(ModuleRecord, hostValue) == 8);
static_assert(offsetof(ModuleRecord, object) == 12);
static_assert(offsetof(ModuleRecord, dispatcher) == 20);
static_assert(offsetof(ModuleRecord, process) == 24);
static_assert(offsetof(ModuleRecord, event) == 28);
static_assert(offsetof(ModuleRecord, unused32) == 32);
#endif

// The module's current process routine as the host may read it through opcode 13: the routine's
// address and three words that this system always leaves 0.
struct ProcessRoutine {          // four 32-bit words on the host's platform
    ProcessEntry address;        //  0
    int32_t      words[3];       //  4  0

    bool operator==(const ProcessRoutine& other) const
    {
        return address == other.address
            && (address == nullptr
                || (words[0] == other.words[0] && words[1] == other.words[1] && words[2] == other.words[2]));
    }
};
#if HOST_ABI_32BIT
static_assert(sizeof(ProcessRoutine) == 16);
#endif

// The answer of dispatcher opcode 13, one record for the whole library.
struct ProcessRoutineInfo {       // four 32-bit words on the host's platform
    int32_t         one;          //  0  1
    int32_t         size;         //  4  16, the size of a ProcessRoutine
    ProcessRoutine* routine;      //  8  the asking instance's current routine
    int32_t         zero;         // 12  0
};
#if HOST_ABI_32BIT
static_assert(sizeof(ProcessRoutineInfo) == 16);
static_assert(offsetof(ProcessRoutineInfo, routine) == 8);
#endif

}  // namespace tapedeck
