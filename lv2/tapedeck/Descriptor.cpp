// The plug-in library's one export: the descriptors of tapedeck.lv2's two editions, whose entries
// are trampolines to TapedeckPlugin, with the worker's and the state's interfaces as its extension data. Nothing
// is thrown back into the host: an operation that runs out of memory answers with its interface's
// failure. Only a host without a worker has run() allocate (the file's name, when a file loads
// there).
#include "lv2/common/PluginEntries.h"
#include "lv2/tapedeck/TapedeckPlugin.h"
#include "lv2/tapedeck/TapedeckUris.h"

#include <cstring>
#include <iterator>

namespace {

using lv2::TapedeckPlugin;
using Entries = lv2::PluginEntries<TapedeckPlugin>;

// The worker's thread, for every piece of work run() or restore() scheduled.
LV2_Worker_Status work(LV2_Handle instance, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                       uint32_t size, const void* data)
{
    try {
        return Entries::of(instance)->work(respond, handle, size, data);
    } catch (...) {
        return LV2_WORKER_ERR_UNKNOWN;
    }
}

// The audio thread, after run(), for each response work() gave.
LV2_Worker_Status workResponse(LV2_Handle instance, uint32_t size, const void* data)
{
    return Entries::of(instance)->workResponse(size, data);
}

// Any thread but an instantiating one; possibly while run() runs.
LV2_State_Status save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const* features)
{
    try {
        return Entries::of(instance)->save(store, handle, features);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

// Like instantiation: the plug-in claims no restore safe beside run(), so the host has stopped running it.
LV2_State_Status restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                         const LV2_Feature* const* features)
{
    try {
        return Entries::of(instance)->restore(retrieve, handle, features);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

const void* extensionData(const char* uri)
{
    static const LV2_State_Interface  state{save, restore};
    static const LV2_Worker_Interface worker{work, workResponse, nullptr};
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &state;
    if (std::strcmp(uri, LV2_WORKER__interface) == 0)
        return &worker;
    return nullptr;
}

LV2_Handle instantiateCv(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    try {
        return TapedeckPlugin::create(rate, features, TapedeckPlugin::Edition::cv);
    } catch (...) {
        return nullptr;
    }
}

constexpr LV2_Descriptor descriptors[] = {
    Entries::descriptor(lv2::tapedeckUri, extensionData),
    {lv2::tapedeckCvUri, instantiateCv, Entries::connectPort, Entries::activate, Entries::run, Entries::deactivate,
     Entries::cleanup, extensionData},
};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index < std::size(descriptors) ? &descriptors[index] : nullptr;
}
