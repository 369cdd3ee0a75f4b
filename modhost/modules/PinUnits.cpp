/*
 * Turns a text such as "2.5 kHz" into a pin value and supplies the words for messages about it.
 * readUnitValue splits the text into number and unit, pinUnit tells which unit a pin takes, and
 * unitToPin converts. readUnitValue knows nothing of the pin, so its unit has to be compared with
 * pinUnit's before converting. unitToPin clamps silently; heldValue is the separate call that
 * tells where.
 */
#include "modhost/modules/PinUnits.h"

#include "bandstack/ControlUnits.h"
#include "host/PinDescription.h"
#include "modhost/lib/NumberText.h"
#include "modhost/modules/EqualizerBands.h"
#include "modhost/modules/ModuleIds.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace modhost {

namespace {

std::string lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The player's Pitch: 1 V per octave, 5 V at the file's own speed.
constexpr double pitchVoltsAtOwnSpeed = 5.0;

std::string signedText(double value)
{
    // numberText writes the minus itself, and zero gets no sign.
    return (value > 0.0 ? "+" : "") + numberText(value);
}

}  // namespace

std::optional<UnitValue> readUnitValue(const std::string& text)
{
    const char*  start = text.c_str();
    char*        end = nullptr;
    const double number = std::strtod(start, &end);
    // end stays at start when there is no number. strtod reads "inf" and "nan" as numbers and
    // skips leading blanks, so both cases need a check of their own.
    if (end == start || !std::isfinite(number) || std::isspace(static_cast<unsigned char>(*start)))
        return std::nullopt;
    while (*end == ' ')
        ++end;
    // All that is left has to be the unit: "6 dB" with a blank after it matches none.
    const std::string unit = lowered(end);
    if (unit == "hz")
        return UnitValue{number, PinUnit::frequency};
    if (unit == "khz")
        return UnitValue{number * 1000.0, PinUnit::frequency};
    if (unit == "db")
        return UnitValue{number, PinUnit::gain};
    if (unit == "oct")
        return UnitValue{number, PinUnit::width};
    if (unit == "st")
        return UnitValue{number, PinUnit::semitones};
    return std::nullopt;
}

PinUnit pinUnit(const std::string& moduleId, const std::string& pinName)
{
    if (moduleId == playerId)
        return pinName == "Pitch" ? PinUnit::semitones : PinUnit::volts;
    if (moduleId != equalizerId)
        return PinUnit::volts;
    // Only the three peaks' shape pins contain "BW"; "Low Slope" and "Hi Slope" match no case and
    // end at volts.
    for (const EqualizerBand& band : equalizerBands) {
        if (pinName == band.cutPin)
            return PinUnit::frequency;
        if (pinName == band.gainPin)
            return PinUnit::gain;
        // The shelves' shape is a slope, which has no unit.
        if (pinName == band.shapePin && std::strstr(band.shapePin, "BW"))
            return PinUnit::width;
    }
    return PinUnit::volts;
}

float unitToPin(PinUnit unit, double value)
{
    switch (unit) {
    case PinUnit::frequency:
        return bandstack::frequencyToPin(static_cast<float>(value));
    case PinUnit::gain:
        return bandstack::gainToPin(static_cast<float>(value));
    case PinUnit::width:
        return bandstack::widthToPin(static_cast<float>(value));
    case PinUnit::semitones:
        // +7 st gives 5 + 7 / 12 = 5.583 V, pin value 0.5583. Semitones are not clamped here, and
        // heldValue answers empty for them.
        return static_cast<float>((pitchVoltsAtOwnSpeed + value / 12.0) / host::voltsPerSignalUnit);
    case PinUnit::volts:
        break;
    }
    return static_cast<float>(value / host::voltsPerSignalUnit);
}

std::string heldValue(PinUnit unit, double value)
{
    bandstack::ControlRange range{};
    std::string             suffix;
    switch (unit) {
    case PinUnit::frequency:
        range = bandstack::frequencyRange;
        suffix = " Hz";
        break;
    case PinUnit::gain:
        range = bandstack::gainRange;
        suffix = " dB";
        break;
    case PinUnit::width:
        range = bandstack::widthRange;
        suffix = " oct";
        break;
    default:
        return "";
    }
    const float held = std::clamp(static_cast<float>(value), range.minimum, range.maximum);
    // Both sides are floats, so rounding a double such as 0.1 to float doesn't count as being
    // held. 30 dB is clamped to 24 and answered as "+24 dB".
    if (held == static_cast<float>(value))
        return "";
    return (unit == PinUnit::gain ? signedText(held) : numberText(held)) + suffix;
}

const char* unitWords(PinUnit unit)
{
    switch (unit) {
    case PinUnit::frequency:
        return "Hz or kHz";
    case PinUnit::gain:
        return "dB";
    case PinUnit::width:
        return "oct";
    case PinUnit::semitones:
        return "st";
    case PinUnit::volts:
        break;
    }
    return "V";
}

// The ranges in these texts are written out by hand, so they have to follow any change to the
// ranges heldValue reads.
const char* unitFormula(PinUnit unit)
{
    switch (unit) {
    case PinUnit::frequency:
        return "\"100 Hz\" or \"2.5 kHz\": volts = 5 + log2(Hz / 440), the frequency held to 20 Hz to 20 kHz";
    case PinUnit::gain:
        return "\"6 dB\": volts = dB, held to -24 dB to +24 dB";
    case PinUnit::width:
        return "\"0.25 oct\" (the width at half the gain in dB): volts = 5 x octaves, held to 0.0002 to 0.5 oct "
               "(0.5 oct, the widest, is sent as 3 V)";
    case PinUnit::semitones:
        return "\"+7 st\" or \"-12 st\" from the file's own speed: volts = 5 + semitones / 12";
    case PinUnit::volts:
        break;
    }
    return "";
}

}  // namespace modhost
