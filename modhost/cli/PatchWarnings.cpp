/*
 * Collects warnings about a bound patch by checking its feeds against known habits of the
 * equalizer and the player. The binding's own warnings come first, then those of each module in
 * patch order. A module's described id, not its name in the patch, selects the checks. Nothing is
 * printed or changed here; the caller gets the finished lines. One set of file names is shared by
 * all players, so a file used twice is told once.
 */
#include "modhost/cli/PatchWarnings.h"

#include "modhost/lib/Error.h"
#include "modhost/lib/ModuleDescription.h"
#include "modhost/lib/NumberText.h"
#include "modhost/modules/EqualizerBands.h"
#include "modhost/modules/ModuleIds.h"
#include "modhost/patch/PatchError.h"

#include <set>

namespace modhost {

namespace {


bool zeroFromTheStart(const PinFeed& feed)
{
    // Constants and automations can be zero at the start; other kinds of feed are never reported.
    // The automation's value is narrowed to float before the comparison, so one too small for a
    // float, such as 1e-50, counts as zero.
    switch (feed.kind) {
    case PinFeed::Kind::constant:
        return feed.constant == 0.0f;
    case PinFeed::Kind::signalAutomation:
        return static_cast<float>(feed.automation.valueAt(0)) == 0.0f;
    default:
        return false;
    }
}

void zeroControl(const BoundModule& module, const char* pinName, const std::string& startUpValue,
                 const std::string& patchPath, std::vector<std::string>& warnings)
{
    const int32_t pin = module.instance->findPin(pinName, host::pinInput);
    for (const PinFeed& feed : module.feeds)
        if (feed.pin == pin && feed.line != 0 && zeroFromTheStart(feed))
            warnings.push_back(patchPlace(patchPath, feed.line, module.name + "." + pinName) +
                               ": exactly 0 V from the start, which the equalizer takes as never set: the band keeps "
                               "its start-up value of " +
                               startUpValue +
                               " until the control changes; any other value, such as 0.001 V, takes effect at once");
}

// The equalizer applies a control only when it differs from what it last saw, and it starts out
// having seen 0 V: a cut or shape control at exactly 0 V from the start keeps the band's start-up
// value.
void zeroControls(const BoundModule& module, const std::string& patchPath, std::vector<std::string>& warnings)
{
    // Only the cut and shape pins are checked. The cut's start-up value is given in volts and in
    // Hz, the shape's in volts alone.
    for (const EqualizerBand& band : equalizerBands) {
        zeroControl(module, band.cutPin,
                    numberText(band.startUpCutVolts) + " V (" + numberText(cutFrequency(band.startUpCutVolts)) + " Hz)",
                    patchPath, warnings);
        zeroControl(module, band.shapePin, numberText(band.startUpShapeVolts) + " V", patchPath, warnings);
    }
}

void fastFiles(const BoundModule& module, double sampleRate, const std::string& patchPath, std::set<std::string>& told,
               std::vector<std::string>& warnings)
{
    for (const PinFeed& feed : module.feeds) {
        // The feed's pin number is used directly as an index, so it has to be a valid position in
        // this instance's pin list.
        const PinInfo& pin = module.instance->pins()[static_cast<size_t>(feed.pin)];
        // The order of the tests matters: the insertion comes last, so only texts on file-name
        // pins enter the set. It fails for a name already there, which skips the repeat.
        if (feed.kind != PinFeed::Kind::text || !(pin.flags & host::pinFlagFileName) || !told.insert(feed.text).second)
            continue;
        const int32_t rate = feed.fileRate;
        // Equal rates pass. A 96000 Hz file in a 48000 Hz patch is reported, with 24000 Hz, half
        // the patch's rate, as the limit above which its content folds back.
        if (rate <= sampleRate)
            continue;
        warnings.push_back(patchPlace(patchPath, feed.line, module.name + "." + pin.name) + ": the file runs at " +
                           std::to_string(rate) + " Hz, above the patch's " +
                           std::to_string(static_cast<long>(sampleRate)) +
                           " Hz: the player skips through it without filtering first, so what it holds above " +
                           std::to_string(static_cast<long>(sampleRate / 2)) +
                           " Hz folds back as audible aliasing; resample the file to the patch's rate, or raise "
                           "sample_rate");
    }
}

const PinFeed* feedOf(const BoundModule& module, const char* pinName)
{
    const int32_t pin = module.instance->findPin(pinName, host::pinInput);
    // The first feed of the pin is taken. The pointer refers into the module's own list and is
    // valid only while that list is unchanged; a pin with no feed gives null, which the two tests
    // below accept and answer with false.
    for (const PinFeed& feed : module.feeds)
        if (feed.pin == pin)
            return &feed;
    return nullptr;
}

bool holdsChoice(const PinFeed* feed, int16_t choice)
{
    return feed && feed->kind == PinFeed::Kind::choice && feed->choice == choice;
}

bool holdsZero(const PinFeed* feed)
{
    return feed && feed->kind == PinFeed::Kind::constant && feed->constant == 0.0f;
}

// Choosing a file puts the play position at its first frame, where a reverse pass has nothing left
// to play: with Repeat Off it stops after one sample, unless a Rewind or File Pos moves the
// position first.
void reverseFromTheStart(const BoundModule& module, const std::string& patchPath, std::vector<std::string>& warnings)
{
    constexpr int16_t reverse = 1, repeatOff = 0;
    const PinFeed*    direction = feedOf(module, "Direction");
    const PinFeed*    file = feedOf(module, "Wave File in");
    // Every condition must hold for the warning. Rewind and File Pos must each be fed a constant 0
    // V, so an automated, pulsed or unfed one ends the check, as does a Gate held at 0 V. Passing
    // the first test also proves that `direction` is not null, which the warning relies on.
    if (!holdsChoice(direction, reverse) || !holdsChoice(feedOf(module, "Repeat"), repeatOff) ||
        !holdsZero(feedOf(module, "Rewind")) || !holdsZero(feedOf(module, "File Pos")) ||
        holdsZero(feedOf(module, "Gate")) || !file || file->kind != PinFeed::Kind::text)
        return;
    warnings.push_back(patchPlace(patchPath, direction->line, module.name + ".Direction") +
                       ": Rev from the file's first frame with Repeat Off and nothing to rewind it: the "
                       "player stops after one sample. Put the position at the end first with Rewind = { pulses = "
                       "[0.0] } (in Gate Mode Trigger, start the pass with a Gate pulse after it), as "
                       "examples/reverse-one-shot.toml does");
}

}  // namespace

std::vector<std::string> patchWarnings(const BoundPatch& patch, const std::string& patchPath)
{
    std::vector<std::string> warnings = patch.warnings;
    // Lives outside the loop so that it spans all modules of the patch.
    std::set<std::string>    filesTold;
    for (const BoundModule& module : patch.modules) {
        ModuleDescription description;
        try {
            description = describeModule(*module.library);
        } catch (const Error&) {
            // Skips this module's checks only; the warnings gathered so far and the remaining
            // modules are kept.
            continue;  // a module that does not name itself is none the host knows
        }
        if (description.id == equalizerId)
            zeroControls(module, patchPath, warnings);
        else if (description.id == playerId) {
            fastFiles(module, patch.sampleRate, patchPath, filesTold, warnings);
            reverseFromTheStart(module, patchPath, warnings);
        }
    }
    return warnings;
}

}  // namespace modhost
