// The units a patch may give the project's modules' pins in beside volts: Hz and kHz for the
// equalizer's cut pins, dB for its gains, octaves for its peaks' widths, and semitones for the
// player's Pitch, counted from the file's own speed. The equalizer's go through the mapping its
// LV2 edition uses (bandstack/ControlUnits.h), so that a value in its unit sets the pin the same
// from either host.
#pragma once

#include <optional>
#include <string>

namespace modhost {

enum class PinUnit {
    volts,      // volts only
    frequency,  // Hz
    gain,       // dB
    width,      // octaves
    semitones,  // from the file's own speed
};

struct UnitValue {
    double  value;  // in the unit's base: Hz for "2.5 kHz"
    PinUnit unit;
};

// "100 Hz", "2.5 kHz", "6 dB", "-3dB", "0.25 oct", "+7 st" (a number, blanks if any, a unit, in
// any case); nothing for any other text.
std::optional<UnitValue> readUnitValue(const std::string& text);

// The unit the pin `pinName` of the module `moduleId` takes beside volts.
PinUnit pinUnit(const std::string& moduleId, const std::string& pinName);

// The pin value (1.0 is 10 V) of `value` in `unit`, held to the unit's range first.
float unitToPin(PinUnit unit, double value);

// Where `unitToPin` holds `value`, such as "+24 dB"; empty when the value lies inside the range.
std::string heldValue(PinUnit unit, double value);

// "Hz or kHz", "dB", "oct", "st": as a message names what the pin takes.
const char* unitWords(PinUnit unit);

// The unit's examples, formula and range, for `modhost info`: "\"100 Hz\", \"2.5 kHz\": volts = ...".
const char* unitFormula(PinUnit unit);

}  // namespace modhost
