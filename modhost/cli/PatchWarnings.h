// What a sound render may still get wrong, found in the bound patch and told once on standard
// error: equalizer controls that a patch holds at exactly 0 V from the start, which the module
// takes as never set, and WAVE files the player reads at a rate above the patch's, which it
// skips through without filtering. Which modules behave so is the host's knowledge of them, as in
// PinRoles.h; a module describes only its pins. Besides these, the values the binding found the
// modules will not take as given (BoundPatch::warnings), and a reverse pass with nothing to play.
#pragma once

#include "modhost/patch/PatchBinding.h"

#include <string>
#include <vector>

namespace modhost {

// One line per fault, each starting with "<patch>:<line>: <module>.<pin>: ".
std::vector<std::string> patchWarnings(const BoundPatch& patch, const std::string& patchPath);

}  // namespace modhost
