// The names tapedeck.lv2 speaks in: its own, stable from this release on, and the LV2 ones it
// maps to numbers when it is made.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

namespace lv2 {

constexpr const char* tapedeckUri = "urn:tapedeck-bandstack:tapedeck";
// The file to play: a patch:writable parameter of type atom:Path, saved in the plug-in's state.
constexpr const char* fileParameterUri = "urn:tapedeck-bandstack:tapedeck#file";

struct TapedeckUris {
    LV2_URID atomPath;
    LV2_URID atomUrid;
    LV2_URID midiEvent;
    LV2_URID patchGet;
    LV2_URID patchSet;
    LV2_URID patchProperty;
    LV2_URID patchValue;
    LV2_URID fileParameter;

    explicit TapedeckUris(const LV2_URID_Map* map)
        : atomPath(map->map(map->handle, LV2_ATOM__Path)), atomUrid(map->map(map->handle, LV2_ATOM__URID)),
          midiEvent(map->map(map->handle, LV2_MIDI__MidiEvent)), patchGet(map->map(map->handle, LV2_PATCH__Get)),
          patchSet(map->map(map->handle, LV2_PATCH__Set)), patchProperty(map->map(map->handle, LV2_PATCH__property)),
          patchValue(map->map(map->handle, LV2_PATCH__value)), fileParameter(map->map(map->handle, fileParameterUri))
    {
    }
};

}  // namespace lv2
