// The plug-in library's one export: the descriptors of bandstack.lv2's two plug-ins, mono and
// stereo, whose entries are trampolines to BandstackPlugin. Each offers the inline display.
#include "lv2/bandstack/BandstackPlugin.h"
#include "lv2/common/PluginEntries.h"

#include <cstring>

namespace {

// The extension callback gets only a URI and no instance, so the channel count has to be part of
// the type: each edition casts its handles to its own plug-in class.
template <int32_t channels>
struct Edition {
    using Plugin = lv2::BandstackPlugin<channels>;
    using Entries = lv2::PluginEntries<Plugin>;

    static LV2_Inline_Display_Image_Surface* render(LV2_Handle instance, uint32_t width, uint32_t maxHeight)
    {
        // Drawing allocates and so may throw, and an exception must not unwind into the host's C
        // code; a failed drawing gives no picture instead.
        try {
            return Entries::of(instance)->render(width, maxHeight);
        } catch (...) {
            return nullptr;
        }
    }

    // Static, since the host keeps using the pointer after extensionData has returned.
    static constexpr LV2_Inline_Display_Interface inlineDisplay{render};

    static const void* extensionData(const char* uri)
    {
        return std::strcmp(uri, LV2_INLINEDISPLAY__interface) == 0 ? &inlineDisplay : nullptr;
    }
};

constexpr LV2_Descriptor descriptors[] = {
    lv2::PluginEntries<lv2::BandstackPlugin<1>>::descriptor("urn:tapedeck-bandstack:bandstack",
                                                            Edition<1>::extensionData),
    lv2::PluginEntries<lv2::BandstackPlugin<2>>::descriptor("urn:tapedeck-bandstack:bandstack-stereo",
                                                            Edition<2>::extensionData),
};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    // Hosts count up from 0 until they get null: 0 is mono, 1 stereo, and 2 ends the list.
    return index < sizeof descriptors / sizeof descriptors[0] ? &descriptors[index] : nullptr;
}
