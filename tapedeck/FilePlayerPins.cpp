// The player's pin table.
#include "tapedeck/FilePlayerModule.h"

namespace tapedeck {

// Describes one pin to the host by copying its row of a table into the caller's description. The
// table is built anew on each call because it holds the addresses of this instance's own members,
// the same variables the engine and the event handling work from.
bool FilePlayerModule::getPinProperties(int32_t index, host::PinDescription* description) noexcept
{
    using namespace host;
    struct Row {
        void*       variable;
        int32_t     direction;
        int32_t     datatype;
        const char* name;
        const char* defaultText;  // null: left as the caller supplied it
        const char* extraText;    // likewise
        uint32_t    flags;        // 0: likewise
    };
    // Rows stand in the order of the Pin enum, since the index alone picks one; a missing row
    // would still compile, as a zeroed entry at the end. Choice texts follow their enum values:
    // "Fwd,Rev" makes Rev 1, which is reverse. Signal defaults are in volts, a tenth of which
    // reaches the engine: Pitch "5" arrives as 0.5, and (0.5 + 1) * 256 is table entry 384, speed
    // 1.0.
    const Row rows[pinCount] = {
        {&gateIn, pinInput, datatypeSignal, "Gate", "0", nullptr, 0},
        {&rewindIn, pinInput, datatypeSignal, "Rewind", "0", nullptr, 0},
        {&fileNamePin, pinInput, datatypeText, "Wave File in", nullptr, "wav", pinFlagFileName},
        {&filePosIn, pinInput, datatypeSignal, "File Pos", "0", nullptr, 0},
        {&startAdjIn, pinInput, datatypeSignal, "Start Adj", "0", nullptr, 0},
        {&endAdjIn, pinInput, datatypeSignal, "End Adj", "10", nullptr, 0},
        {&pitchIn, pinInput, datatypeSignal, "Pitch", "5", nullptr, 0},
        {&playDirection, pinInput, datatypeEnum, "Direction", "0", "Fwd,Rev", 0},
        {&repeat, pinInput, datatypeEnum, "Repeat", "1", "Off,On", 0},
        {&useFileLoop, pinInput, datatypeEnum, "Use File Loop", "0", "Off,On", 0},
        {&rewindMode, pinInput, datatypeEnum, "Rewind Mode", "0", "Full,File Pos", 0},
        {&gateMode, pinInput, datatypeEnum, "Gate Mode", "0", "Off/On,Trigger", 0},
        {&outL, pinOutput, datatypeSignal, "Output L", nullptr, nullptr, 0},
        {&outR, pinOutput, datatypeSignal, "Output R", nullptr, nullptr, 0},
        {&filePosOut, pinOutput, datatypeSignal, "File Pos", nullptr, nullptr, 0},
        {&playLengthOut, pinOutput, datatypeSignal, "Play Length (ms)", nullptr, nullptr, 0},
    };
    // The unsigned cast turns -1 into 4294967295, so one comparison rejects both ends.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(pinCount) || description == nullptr)
        return false;

    const Row& row = rows[index];
    description->variable = row.variable;
    description->direction = row.direction;
    description->datatype = row.datatype;
    description->name = row.name;
    if (row.defaultText)
        description->defaultText = row.defaultText;
    if (row.extraText)
        description->extraText = row.extraText;
    if (row.flags)
        description->flags = row.flags;
    return true;
}

}  // namespace tapedeck
