// The entry-point generation of the host boundary: the library's one export `main`, the record each
// instance hands to the host, the entries the host calls through it, and the dispatcher's opcodes.
// Events reach an instance through the dispatcher, time-stamped, and take effect at their own
// sample of a later process call.
#pragma once

#include "host/HostCallback.h"
#include "host/ModuleEvent.h"
#include "host/ModuleProperties.h"
#include "platform/Abi.h"

#include <cstddef>
#include <cstdint>

namespace host::entry {

struct ModuleRecord;

// The host's request entry: finds the module through record->object and answers the request.
// For `close` the entry destroys the module and answers 1; the record is gone on return.
using DispatcherEntry = int32_t(MODULE_CDECL*)(ModuleRecord* record, int32_t opcode, int32_t index, int32_t value,
                                               void* ptr, float opt);
// Called by the host once per block with the record (not the object): processes `sampleCount`
// samples from `bufferOffset` on in every pin buffer.
using ProcessEntry = void(MODULE_CDECL*)(ModuleRecord* record, int32_t bufferOffset, int32_t sampleCount);

// The export the host finds by the name `main`: makes an instance and hands over its record, or
// null. Makes no request of the host; `callback` may be null.
using MainExport = ModuleRecord*(MODULE_CDECL*)(HostCallback callback);

constexpr uint32_t moduleRecordMagic = 0x8bc3c095;

// Written once by the module when it is made; afterwards the module only reads `object`. The host
// reads it by offset and never writes it.
struct ModuleRecord {              // 27 32-bit words on the host's platform
    uint32_t        magic;         //   0  moduleRecordMagic
    DispatcherEntry dispatcher;    //   4
    uint32_t        unused8[6];    //   8  0
    void*           object;        //  32  the module object that embeds the record
    uint32_t        unused36;      //  36  0
    int32_t         one;           //  40  1, for the host
    ProcessEntry    process;       //  44
    uint32_t        unused48[15];  //  48  0
};
#if HOST_ABI_32BIT
static_assert(sizeof(ModuleRecord) == 108);
static_assert(offsetof(ModuleRecord, dispatcher) == 4);
static_assert(offsetof(ModuleRecord, unused8) == 8);
static_assert(offsetof(ModuleRecord, object) == 32);
static_assert(offsetof(ModuleRecord, unused36) == 36);
static_assert(offsetof(ModuleRecord, one) == 40);
static_assert(offsetof(ModuleRecord, process) == 44);
static_assert(offsetof(ModuleRecord, unused48) == 48);
#endif

// Requests the host sends through the record's dispatcher entry. The numbers are the host's and
// never change. Every other opcode, negative ones included, is answered 0 and changes nothing.
enum class DispatcherOpcode : int32_t {
    open = 0,              // reads the host's clock and builds the plugs afresh
    close = 1,             // closes and destroys the instance; answers 1
    setSampleRate = 2,     // opt the sample rate in Hz
    setBlockSize = 3,      // value the block size in samples
    queryOpcode4 = 4,      // ptr passed on: 1 when the module answers yes
    queryOpcode5 = 5,      // ptr passed on: 1 when the module answers yes
    getPinProperties = 6,  // index pin, ptr a PinDescription: 1 when the pin exists
    addEvent = 7,          // ptr a ModuleEvent, copied into the queue; the host keeps its record
    resume = 8,            // takes the host's clock again
    getModuleInfo = 9,     // ptr a ModuleProperties: 1 when the module named itself
};

}  // namespace host::entry
