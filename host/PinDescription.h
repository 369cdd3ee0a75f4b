// How a module describes one pin to the host, with the datatype codes and flag bits.
#pragma once

#include "platform/Abi.h"

#include <cstddef>
#include <cstdint>

namespace host {

enum PinDirection : int32_t {
    pinInput = 0,
    pinOutput = 1,
};

// A signal pin's value of 1.0 stands for this many volts: a host multiplies by it to show volts
// and divides by it to set a pin from volts.
inline constexpr double voltsPerSignalUnit = 10.0;

// What a pin carries, and what its module variable holds.
enum Datatype : int32_t {
    datatypeEnum = 0,     // signed 16-bit index into the comma-separated list of extraText
    datatypeText = 1,     // no variable kept by the module; the text comes through a request
    datatypeBoolean = 4,  // 8-bit flag, 0 or 1
    datatypeSignal = 5,   // address of the pin's buffer of float samples; 1.0 is 10 V
    datatypeWord = 6,     // 32 bits
    datatypeWord8 = 8,    // 32 bits
};

enum PinFlag : uint32_t {
    pinFlagRepeats = 0x0008,   // the last described pin repeats for every further plug
    pinFlagFileName = 0x0010,  // a text pin naming a file of extension extraText (for the host)
    pinFlagNoPlug = 0x0400,    // the pin takes no plug and no plug index...
    pinFlagKeepPlug = 0x8000,  // ...unless this is set too
};

// Filled by the module for one pin; the caller owns the record. A module writes only the words a
// pin needs and leaves the others as the caller supplied them. Texts are the module's static ones.
struct PinDescription {       // seven 32-bit words on the host's platform
    void*       variable;     //  0  module variable holding the pin's value, or null
    int32_t     direction;    //  4  PinDirection
    int32_t     datatype;     //  8  Datatype
    const char* name;         // 12
    const char* defaultText;  // 16  initial value as decimal text, or null
    const char* extraText;    // 20  choice list, file extension or range, or null
    uint32_t    flags;        // 24  PinFlag bits
};
#if HOST_ABI_32BIT
static_assert(sizeof(PinDescription) == 28);
static_assert(offsetof(PinDescription, direction) == 4);
static_assert(offsetof(PinDescription, datatype) == 8);
static_assert(offsetof(PinDescription, name) == 12);
static_assert(offsetof(PinDescription, defaultText) == 16);
static_assert(offsetof(PinDescription, extraText) == 20);
static_assert(offsetof(PinDescription, flags) == 24);
#endif

}  // namespace host
