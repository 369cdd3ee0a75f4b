// The entries of LV2's plug-in interface that both plug-ins have alike, as trampolines to a
// class `Plugin` with create(rate, features), connect, activate, run and deactivate, and cleanup
// as its destructor. Nothing is thrown back into the host: an entry that runs out of memory does
// nothing, or makes no instance.
#pragma once

#include <lv2/core/lv2.h>

namespace lv2 {

template <class Plugin>
struct PluginEntries {
    static Plugin* of(LV2_Handle instance) { return static_cast<Plugin*>(instance); }

    // Discovery and instantiation: on a thread of the host's that runs nothing else of this
    // instance.
    static LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
    {
        try {
            return Plugin::create(rate, features);
        } catch (...) {
            return nullptr;
        }
    }

    static void connectPort(LV2_Handle instance, uint32_t port, void* data) { of(instance)->connect(port, data); }

    static void activate(LV2_Handle instance)
    {
        try {
            of(instance)->activate();
        } catch (...) {
        }
    }

    // The audio thread, once per block.
    static void run(LV2_Handle instance, uint32_t sampleCount)
    {
        try {
            of(instance)->run(sampleCount);
        } catch (...) {
        }
    }

    static void deactivate(LV2_Handle instance) { of(instance)->deactivate(); }

    static void cleanup(LV2_Handle instance) { delete of(instance); }

    static constexpr LV2_Descriptor descriptor(const char* uri, const void* (*extensionData)(const char*))
    {
        return LV2_Descriptor{uri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData};
    }
};

}  // namespace lv2
