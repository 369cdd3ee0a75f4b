// The plug-in library's one export: the descriptor of bandstack.lv2, whose entries are trampolines
// to BandstackPlugin. It offers no extension data.
#include "lv2/bandstack/BandstackPlugin.h"
#include "lv2/common/PluginEntries.h"

namespace {

const void* extensionData(const char*)
{
    return nullptr;
}

constexpr LV2_Descriptor descriptor =
    lv2::PluginEntries<lv2::BandstackPlugin>::descriptor("urn:tapedeck-bandstack:bandstack", extensionData);

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
