// How the probe module, a module built on the entry-point binding for the tests, tells the test
// what the binding did: it reports through host requests with opcodes the host does not use, shows
// its state through dispatcher opcode 4 and takes commands through dispatcher opcode 5.
#pragma once

#include <cstdint>

namespace probe {

enum Pin : int32_t {
    pinSignalIn,   // datatype 5
    pinChoice,     // datatype 0, a 16-bit variable
    pinText,       // datatype 1, a 32-bit variable the binding must never write
    pinFlag,       // datatype 4, a byte
    pinWord,       // datatype 6, 32 bits
    pinSpare,      // datatype 2, a 32-bit variable the binding must never write
    pinSignalOut,  // datatype 5; the routines copy the input into it
    pinCount,
};

// Requests the probe makes of the host to say what happened.
enum Report : int32_t {
    reportRoutine = 1000,           // index buffer offset, value sample count, ptr the sample clock
    reportAlternateRoutine = 1001,  // likewise, from the routine installed by a deferred call
    reportPlugChange = 1002,        // index pin, value the status the plug shows, ptr the variable's value
    reportDataEvent = 1003,         // value the event's value, ptr its clock
    reportDeferredCall = 1004,      // ptr the sample clock when the call ran
};

// Dispatcher opcode 4 fills this; answers 1.
struct State {
    int32_t   plugCount;
    int32_t   statuses[pinCount];
    uint32_t  sampleClock;
    float     sampleRate;
    int32_t   blockSize;
    int32_t   queuedEvents;
    int16_t   choice;
    uint8_t   flag;
    int32_t   word;
    int32_t   text;
    int32_t   spare;
    uintptr_t signalIn;  // the address the host wrote into the input's variable
};

constexpr int32_t untouched = 0x5A5A5A5A;  // the text and spare variables' value from construction

enum CommandKind : int32_t {
    commandScheduleReport,  // scheduleCall at `clock` of the operation that reports
    commandScheduleSwitch,  // scheduleCall at `clock` of the operation that installs the alternate routine
    commandDescribeNoPins,  // from now on getPinProperties answers false for every pin
    commandPinQuery1,       // answer := plugAt(pin).pinQuery1()
    commandPinRequest4,     // answer := plugAt(pin).pinRequest4(first, second)
    commandReportStatus,    // answer := plugAt(pin).reportStatus(clock, first)
    commandCurrentSample,   // sample := plugAt(pin).currentSample()
};

// Dispatcher opcode 5 carries out this; answers 1 when it was carried out (the pin has a plug and
// the call could be scheduled).
struct Command {
    int32_t  kind;
    int32_t  pin;
    uint32_t clock;
    int32_t  first;
    int32_t  second;
    int32_t  answer;
    float    sample;
};

}  // namespace probe
