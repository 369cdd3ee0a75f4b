// What each pin of the project's two modules does, in a patch builder's words: the last column of
// `modhost info --format markdown`, which the user guides take their pin tables from. A module
// describes only its pins' names and types; these sentences are the host's knowledge of them.
#pragma once

#include "modhost/modules/ModuleIds.h"

#include <cstdint>
#include <cstring>
#include <iterator>

namespace modhost {

// Finds a pin's sentence in constant tables: findPinRole picks the table by module id, then the
// entry whose index and name both match. Entries are found by their stored index, not their place
// in the array, so their order doesn't affect the result. The texts are string literals, so an
// answer stays valid for the whole run and is not the caller's to free. When a module renumbers or
// renames a pin, its entry has to change too, or the lookup answers null for it.
struct PinRole {
    // Part of the key because a name alone can be ambiguous: the player has a "File Pos" input at
    // 3 and a "File Pos" output at 14.
    int32_t     index;
    const char* name;  // the pin's name as the module gives it: a renamed pin finds no role
    const char* role;
};

// The Pitch limits repeat the test in PinLimits.cpp: -10 V is pin value -1.0 and gives x = 0,
// which is taken, while +10 V gives x = 512, which is refused. Keep the two in step.
inline constexpr PinRole playerPinRoles[] = {
    {0, "Gate",
     "Off/On mode: plays while the gate is not 0 V (negative voltages count as on) and stops at 0 V. "
     "Trigger mode: a step up from 0 V starts play, which then runs on by itself."},
    {1, "Rewind",
     "A step from 0 V to any other voltage moves the play position to the start of the range (the "
     "end when playing in reverse), or to File Pos in Rewind Mode File Pos. It does not start play."},
    {2, "Wave File in",
     "The WAVE file to play: 16- or 24-bit PCM, mono or stereo, any sample rate. Choosing a file "
     "stops play and puts the position at the file's first frame."},
    {3, "File Pos",
     "Moves the play position when its voltage changes: 0 V is the first frame, 10 V the last. The "
     "move costs one silent sample. Also the target of Rewind and of Repeat in Rewind Mode File Pos."},
    {4, "Start Adj", "Start of the play range: 0 V is the first frame, 10 V the last."},
    {5, "End Adj", "End of the play range: 0 V is the first frame, 10 V the last."},
    {6, "Pitch",
     "Speed and pitch at 1 V per octave: 5 V plays the file at its own speed (its sample rate is "
     "taken into account), 6 V an octave higher, 4 V an octave lower. Works from -10 V to just "
     "under +10 V."},
    {7, "Direction", "Fwd plays towards the end of the file, Rev towards its start."},
    {8, "Repeat",
     "On: at the end of the range (or of the file's loop) play jumps back and goes on. Off: play "
     "stops at the end of the range."},
    {9, "Use File Loop", "On: Repeat cycles over the loop stored in the file instead of the play range."},
    {10, "Rewind Mode",
     "Full: Rewind, and Repeat's jump back, go to the start of the range (its end in reverse). "
     "File Pos: they go to the position set by the File Pos input (Repeat over the file's loop "
     "keeps to the loop)."},
    {11, "Gate Mode",
     "Off/On: the gate is a play switch. Trigger: a rising gate starts play, lowering it does nothing."},
    {12, "Output L", "Left channel of the file (a mono file plays on both outputs); 0 V while silent."},
    {13, "Output R", "Right channel of the file (a mono file plays on both outputs); 0 V while silent."},
    {14, "File Pos", "Where play stands in the file: 0 V at the first frame, 10 V at the last."},
    {15, "Play Length (ms)",
     "How long the play range lasts at the current speed, in volts that read as milliseconds "
     "(a range of one second reads 1000 V)."},
};

// Band k has its cut, shape and gain at 1 + 3k and the two after it, so Mid (k = 2) has 7, 8 and
// 9. The band pins' names are spelled as in equalizerBands.
inline constexpr PinRole equalizerPinRoles[] = {
    {0, "Input", "Audio in."},
    {1, "Low Cut", "Corner of the low shelf at 1 V per octave: 5 V is 440 Hz, 4 V 220 Hz."},
    {2, "Low Slope", "Steepness of the low shelf: 10 V is the steepest, lower voltages are gentler."},
    {3, "Low Gain", "Boost or cut below the corner, 1 V per dB, -24 dB to +24 dB."},
    {4, "Mid-Lo Cut", "Centre of the first peak at 1 V per octave: 5 V is 440 Hz."},
    {5, "Mid-Lo BW", "Width of the first peak: wider as the voltage rises, up to 2.5 V."},
    {6, "Mid-Lo Gain", "Boost or cut at the first peak's centre, 1 V per dB, -24 dB to +24 dB."},
    {7, "Mid Cut", "Centre of the second peak at 1 V per octave: 5 V is 440 Hz."},
    {8, "Mid BW", "Width of the second peak: wider as the voltage rises, up to 2.5 V."},
    {9, "Mid Gain", "Boost or cut at the second peak's centre, 1 V per dB, -24 dB to +24 dB."},
    {10, "Mid-Hi Cut", "Centre of the third peak at 1 V per octave: 5 V is 440 Hz."},
    {11, "Mid-Hi BW", "Width of the third peak: wider as the voltage rises, up to 2.5 V."},
    {12, "Mid-Hi Gain", "Boost or cut at the third peak's centre, 1 V per dB, -24 dB to +24 dB."},
    {13, "Hi Cut", "Corner of the high shelf at 1 V per octave: 5 V is 440 Hz."},
    {14, "Hi Slope", "Steepness of the high shelf: 10 V is the steepest, lower voltages are gentler."},
    {15, "Hi Gain", "Boost or cut above the corner, 1 V per dB, -24 dB to +24 dB."},
    {16, "Output", "Audio out: the input through the five bands in series."},
};

// Holds a table as a pointer range because the two arrays differ in length, and so in type.
struct ModulePinRoles {
    const char*    moduleId;
    const PinRole* begin;
    // One past the last entry: compared with, not read.
    const PinRole* end;
};

// A pin added to a table needs no change here, as both ends come from the array; another module
// needs a row of its own.
inline constexpr ModulePinRoles modulePinRoles[] = {
    {playerId, std::begin(playerPinRoles), std::end(playerPinRoles)},
    {equalizerId, std::begin(equalizerPinRoles), std::end(equalizerPinRoles)},
};

// The role of a pin, or null when the host knows none for that module, index and name.
inline const char* findPinRole(const char* moduleId, int32_t index, const char* name)
{
    // The comparison is exact, case and blanks included, and strcmp needs non-null strings. Index
    // 9 with "Mid Gain" finds the equalizer's entry; index 8 with that name finds nothing.
    for (const ModulePinRoles& module : modulePinRoles)
        if (std::strcmp(module.moduleId, moduleId) == 0)
            for (const PinRole* pin = module.begin; pin != module.end; ++pin)
                if (pin->index == index && std::strcmp(pin->name, name) == 0)
                    return pin->role;
    // Reached for an unknown module and for a known one without a matching pin alike.
    return nullptr;
}

}  // namespace modhost
