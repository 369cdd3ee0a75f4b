// The names tapedeck.lv2 speaks in: its own, stable from this release on, and the LV2 ones it
// maps to numbers when it is made.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

namespace lv2 {

constexpr const char* tapedeckUri = "urn:tapedeck-bandstack:tapedeck";
// The same with CV inputs beside its controls.
constexpr const char* tapedeckCvUri = "urn:tapedeck-bandstack:tapedeck-cv";
// The file to play: a patch:writable parameter of type atom:Path, saved in the plug-in's state.
constexpr const char* fileParameterUri = "urn:tapedeck-bandstack:tapedeck#file";
// Why the file plays as silence: a patch:readable parameter of type atom:String, empty while it plays.
constexpr const char* statusParameterUri = "urn:tapedeck-bandstack:tapedeck#status";

struct TapedeckUris {
    LV2_URID atomPath;
    LV2_URID atomString;
    LV2_URID atomUrid;
    LV2_URID midiEvent;
    LV2_URID patchGet;
    LV2_URID patchSet;
    LV2_URID patchProperty;
    LV2_URID patchValue;
    LV2_URID fileParameter;
    LV2_URID statusParameter;

    explicit TapedeckUris(const LV2_URID_Map* map)
        : atomPath(map->map(map->handle, LV2_ATOM__Path)), atomString(map->map(map->handle, LV2_ATOM__String)),
          atomUrid(map->map(map->handle, LV2_ATOM__URID)), midiEvent(map->map(map->handle, LV2_MIDI__MidiEvent)),
          patchGet(map->map(map->handle, LV2_PATCH__Get)), patchSet(map->map(map->handle, LV2_PATCH__Set)),
          patchProperty(map->map(map->handle, LV2_PATCH__property)),
          patchValue(map->map(map->handle, LV2_PATCH__value)), fileParameter(map->map(map->handle, fileParameterUri)),
          statusParameter(map->map(map->handle, statusParameterUri))
    {
    }
};

}  // namespace lv2
