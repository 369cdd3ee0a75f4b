// The plug-in library's one export: the descriptor of bandstack.lv2, whose entries are trampolines
// to BandstackPlugin. Nothing is thrown back into the host: an operation that runs out of memory
// answers with its interface's failure.
#include "lv2/bandstack/BandstackPlugin.h"

namespace {

using lv2::BandstackPlugin;

constexpr const char* bandstackUri = "urn:tapedeck-bandstack:bandstack";

BandstackPlugin* plugin(LV2_Handle instance)
{
    return static_cast<BandstackPlugin*>(instance);
}

// Discovery and instantiation: on a thread of the host's that runs nothing else of this instance.
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    return BandstackPlugin::create(rate, features);
}

void connectPort(LV2_Handle instance, uint32_t port, void* data)
{
    plugin(instance)->connect(port, data);
}

void activate(LV2_Handle instance)
{
    try {
        plugin(instance)->activate();
    } catch (...) {
    }
}

// The audio thread, once per block.
void run(LV2_Handle instance, uint32_t sampleCount)
{
    plugin(instance)->run(sampleCount);
}

void deactivate(LV2_Handle instance)
{
    plugin(instance)->deactivate();
}

void cleanup(LV2_Handle instance)
{
    delete plugin(instance);
}

const void* extensionData(const char*)
{
    return nullptr;
}

const LV2_Descriptor descriptor{bandstackUri, instantiate, connectPort, activate,
                                run,          deactivate,  cleanup,     extensionData};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
