#include "lv2/tapedeck/FileImageLimit.h"

#include <lv2/atom/atom.h>

namespace lv2 {

int64_t fileImageLimit(const LV2_Options_Option* options, LV2_URID_Map* map)
{
    if (!options)
        return defaultFileImageLimit;
    const LV2_URID key = map->map(map->handle, fileImageLimitUri);
    const LV2_URID atomLong = map->map(map->handle, LV2_ATOM__Long);
    const LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
    for (const LV2_Options_Option* o = options; o->key != 0; ++o) {
        if (o->key != key || !o->value)
            continue;
        int64_t limit = 0;
        if (o->type == atomLong && o->size == sizeof(int64_t))
            limit = *static_cast<const int64_t*>(o->value);
        else if (o->type == atomInt && o->size == sizeof(int32_t))
            limit = *static_cast<const int32_t*>(o->value);
        return limit > 0 ? limit : defaultFileImageLimit;
    }
    return defaultFileImageLimit;
}

}  // namespace lv2
