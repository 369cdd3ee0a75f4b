// The one function the host gives every module instance, and what the modules ask through it.
#pragma once

#include "platform/Abi.h"

#include <cstdint>

namespace host {

// (record, opcode, index, value, ptr, opt) -> int32. `record` is the calling instance's module
// record; the two module generations lay it out differently, so it travels untyped. Modules always
// pass 0 as `opt`.
using HostCallback = int32_t(MODULE_CDECL*)(void* record, int32_t opcode, int32_t index, int32_t value, void* ptr,
                                            float opt);

// Requests a module makes of the host. The numbers are the host's and never change.
enum class HostOpcode : int32_t {
    setPinStatus = 0,            // index pin, value its new status, ptr a clock as an integer
    queryPin = 1,                // index pin; non-zero means yes
    setTextPinValue = 2,         // index pin, value the new value of a text pin
    getSampleClock = 3,          // answers the host's current sample clock (uint32)
    pinRequest = 4,              // index pin, value caller's second value, ptr caller's first
    getPinValue = 7,             // index plug; the pin's value, or its float buffer's address
    getPinClock = 8,             // index pin; a clock C: sample (clock - C) of the buffer is current
    sleep = 10,                  // the module's outputs have gone static
    getPinCount = 14,            // the number of plugs to build
    getPinText = 16,             // index pin, value buffer size, ptr buffer: copies the pin's text
    processRoutineChanged = 22,  // the record's process word was rewritten
};

// A pin's activity, given by the host for inputs and by the modules for outputs.
enum PinStatus : int32_t {
    pinStatusStatic = 0,   // constant
    pinStatusChanged = 1,  // a single change; visible only while the module is told
    pinStatusRunning = 2,  // changes from sample to sample
};

}  // namespace host
