// The factory-export generation of the host boundary: the library's two exports, the record each
// instance hands to the host, the entries the host calls through it, and the dispatcher's opcodes.
// The host finds `getModuleProperties` and `makeModule` by name, then reaches an instance only
// through the entries in its record.
#pragma once

#include "host/HostCallback.h"
#include "host/ModuleEvent.h"
#include "host/ModuleProperties.h"
#include "platform/Abi.h"

#include <cstddef>
#include <cstdint>

namespace host::factory {

struct ModuleRecord;

// The host's request entry: finds the module through record->object and answers the request.
// For `close` the module destroys itself before the entry returns; the record is gone then.
using DispatcherEntry = int32_t(MODULE_CDECL*)(ModuleRecord* record, int32_t opcode, int32_t index, int32_t value,
                                               void* ptr, float opt);
// A process routine, called by the host once per block with record->object (not the record). It
// processes `sampleCount` samples from `bufferOffset` on in every pin buffer. Its result has no
// meaning.
using ProcessEntry = int32_t(MODULE_CDECL*)(void* object, int32_t bufferOffset, int32_t sampleCount);
// Delivers one event, applied at once, again with record->object. The host keeps the event record;
// the module reads it during the call only.
using EventEntry = void(MODULE_CDECL*)(void* object, ModuleEvent* event);

// Names the library's module type `index` (0 is the only one): 1 and the texts written, or 0.
// The revision word is written whatever the index; a null record is answered with 0.
using GetModulePropertiesExport = int32_t(MODULE_CDECL*)(int32_t index, ModuleProperties* properties);
// Creates an instance of module type `index` for `selector` and hands over its record, or null.
// Makes no request of the host; `callback` may be null, `hostValue` is kept for the host.
using MakeModuleExport = ModuleRecord*(MODULE_CDECL*)(int32_t index, int32_t selector, HostCallback callback,
                                                      int32_t hostValue);
// The one selector makeModule makes an instance for; it answers null to any other.
constexpr int32_t makeModuleSelector = 1;

constexpr uint32_t moduleRecordMagic = 0x72100168;

// Written once by the module when it is made; afterwards the module rewrites only `process` and
// reads only `object`. The host reads it by offset and never writes it. On each change of routine the
// module rewrites `process`, then sends HostOpcode::processRoutineChanged.
struct ModuleRecord {             // twelve 32-bit words on the host's platform
    uint32_t        magic;        //  0  moduleRecordMagic
    int32_t         one;          //  4  1, for the host
    int32_t         hostValue;    //  8  makeModule's fourth argument, for the host
    void*           object;       // 12  the module object that embeds the record
    uint32_t        unused16;     // 16  0
    DispatcherEntry dispatcher;   // 20
    ProcessEntry    process;      // 24  the current routine, rewritten before processRoutineChanged
    EventEntry      event;        // 28
    uint32_t        unused32[4];  // 32  0
};
#if HOST_ABI_32BIT
static_assert(sizeof(ModuleRecord) == 48);
static_assert(offsetof(ModuleRecord, one) == 4);
static_assert(offsetof(ModuleRecord, hostValue) == 8);
static_assert(offsetof(ModuleRecord, object) == 12);
static_assert(offsetof(ModuleRecord, unused16) == 16);
static_assert(offsetof(ModuleRecord, dispatcher) == 20);
static_assert(offsetof(ModuleRecord, process) == 24);
static_assert(offsetof(ModuleRecord, event) == 28);
static_assert(offsetof(ModuleRecord, unused32) == 32);
#endif

// A module's current process routine as the host may read it through getProcessRoutineInfo: the
// routine's address and three words that this system always leaves 0. Written by the module only.
struct ProcessRoutine {     // four 32-bit words on the host's platform
    ProcessEntry address;   //  0  what record.process holds
    int32_t      words[3];  //  4  0
};
#if HOST_ABI_32BIT
static_assert(sizeof(ProcessRoutine) == 16);
static_assert(offsetof(ProcessRoutine, words) == 4);
#endif

// Two routines are the same when their addresses are, and for a non-null address their words too.
inline bool operator==(const ProcessRoutine& a, const ProcessRoutine& b)
{
    return a.address == b.address &&
           (a.address == nullptr || (a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2]));
}

// The answer of getProcessRoutineInfo: one record for the whole library, rewritten by every such
// request for the asking instance. The host reads it; what it does with it is its own affair.
struct ProcessRoutineInfo {   // four 32-bit words on the host's platform
    int32_t         one;      //  0  1
    int32_t         size;     //  4  16, the size of a ProcessRoutine
    ProcessRoutine* routine;  //  8  the asking instance's current routine
    int32_t         zero;     // 12  0
};
#if HOST_ABI_32BIT
static_assert(sizeof(ProcessRoutineInfo) == 16);
static_assert(offsetof(ProcessRoutineInfo, size) == 4);
static_assert(offsetof(ProcessRoutineInfo, routine) == 8);
static_assert(offsetof(ProcessRoutineInfo, zero) == 12);
#endif

// Requests the host sends through the record's dispatcher entry. The numbers are the host's and
// never change. Every other opcode, negative ones included, is answered 0 and changes nothing.
enum class DispatcherOpcode : int32_t {
    open = 0,                    // builds the plugs; the host opens an instance once
    close = 1,                   // closes and destroys the instance; answers 1
    setSampleRate = 2,           // opt the sample rate in Hz
    setBlockSize = 3,            // value the block size in samples
    getPinProperties = 6,        // index pin, ptr a PinDescription: 1 when the pin exists
    resume = 8,                  // index, when positive, is passed on as well
    miscRequest = 12,            // index, value and ptr passed on to the module
    getProcessRoutineInfo = 13,  // answers the address of the library's ProcessRoutineInfo
};

}  // namespace host::factory
