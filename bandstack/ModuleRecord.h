// The record an entry-point instance hands to the host, and the entries the host calls through it.
#pragma once

#include "platform/Abi.h"

#include <cstddef>
#include <cstdint>

namespace bandstack {

struct ModuleRecord;

// The host's request entry. Opcode 1 destroys the instance; the record is gone on return.
using DispatcherEntry = int32_t(MODULE_CDECL*)(ModuleRecord* record, int32_t opcode, int32_t index,
                                               int32_t value, void* ptr, float opt);
// Called by the host once per block, with the record (not the object).
using ProcessEntry = void(MODULE_CDECL*)(ModuleRecord* record, int32_t bufferOffset, int32_t sampleCount);

constexpr uint32_t moduleRecordMagic = 0x8bc3c095;

// Written once by the constructor; afterwards the module only reads `object`. The host reads it
// by offset.
struct ModuleRecord {             // 27 32-bit words on the host's platform
    uint32_t        magic;        //   0  moduleRecordMagic
    DispatcherEntry dispatcher;   //   4
    uint32_t        unused8[6];   //   8  0
    void*           object;       //  32  the module object that embeds the record
    uint32_t        unused36;     //  36  0
    int32_t         one;          //  40  1, for the host
    ProcessEntry    process;      //  44
    uint32_t        unused48[15]; //  48  0
};
#if HOST_ABI_32BIT
static_assert(sizeof(ModuleRecord) == 108);
static_assert(offsetof(ModuleRecord, dispatcher) == 4);
static_assert(offsetof(ModuleRecord, object) == 32);
static_assert(offsetof(ModuleRecord, one) == 40);
static_assert(offsetof(ModuleRecord, process) == 44);
static_assert(offsetof(ModuleRecord, unused48) == 48);
#endif

}  // namespace bandstack
