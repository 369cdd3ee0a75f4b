#include "lv2/tapedeck/FileMessages.h"

#include <lv2/atom/util.h>

#include <cstring>

namespace lv2 {

namespace {

bool names(const TapedeckUris& uris, const LV2_Atom* property, LV2_URID parameter)
{
    return property && property->type == uris.atomUrid &&
           reinterpret_cast<const LV2_Atom_URID*>(property)->body == parameter;
}

// A patch:Set of a parameter whose value is text of the given atom type, as an event at `frames`,
// or nothing when the sequence has no room for all of it: a partial event would leave a host
// that walks the sequence reading past its end.
void writeTextSet(LV2_Atom_Forge* forge, const TapedeckUris& uris, int64_t frames, LV2_URID parameter, LV2_URID type,
                  const char* text, uint32_t length)
{
    // The frame time, the object's header and body, two keys, a URID and the text with its zero.
    const uint32_t needed = 8 + 16 + 8 + 16 + 8 + 8 + lv2_atom_pad_size(length + 1);
    if (forge->offset + needed > forge->size)
        return;
    lv2_atom_forge_frame_time(forge, frames);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object(forge, &frame, 0, uris.patchSet);
    lv2_atom_forge_key(forge, uris.patchProperty);
    lv2_atom_forge_urid(forge, parameter);
    lv2_atom_forge_key(forge, uris.patchValue);
    lv2_atom_forge_typed_string(forge, type, text, length);
    lv2_atom_forge_pop(forge, &frame);
}

}  // namespace

const char* fileSetPath(const TapedeckUris& uris, const LV2_Atom_Object* message, uint32_t* size)
{
    if (message->body.otype != uris.patchSet)
        return nullptr;
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get(message, uris.patchProperty, &property, uris.patchValue, &value, 0);
    if (!names(uris, property, uris.fileParameter) || !value || value->type != uris.atomPath || value->size == 0)
        return nullptr;
    const char* const path = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
    if (path[value->size - 1] != '\0')
        return nullptr;
    *size = static_cast<uint32_t>(strnlen(path, value->size)) + 1;  // up to the first zero: a name holds none
    return path;
}

bool isGetOf(const TapedeckUris& uris, const LV2_Atom_Object* message, LV2_URID parameter)
{
    if (message->body.otype != uris.patchGet)
        return false;
    const LV2_Atom* property = nullptr;
    lv2_atom_object_get(message, uris.patchProperty, &property, 0);
    return !property || names(uris, property, parameter);
}

void writeFileSet(LV2_Atom_Forge* forge, const TapedeckUris& uris, int64_t frames, const char* path, uint32_t length)
{
    writeTextSet(forge, uris, frames, uris.fileParameter, uris.atomPath, path, length);
}

void writeStatusSet(LV2_Atom_Forge* forge, const TapedeckUris& uris, int64_t frames, const char* text, uint32_t length)
{
    writeTextSet(forge, uris, frames, uris.statusParameter, uris.atomString, text, length);
}

}  // namespace lv2
