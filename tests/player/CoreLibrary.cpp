/*
 * Constructs FilePlayerModule objects inside the test binary and offers the two ways of making one
 * as ModuleLibrary objects with makeModule set by hand. One leaves the driving mode at the
 * constructor's default, the other asks for one full step per sample.
 */
#include "CoreLibrary.h"

namespace playertest {

namespace {

host::factory::ModuleRecord* MODULE_CDECL makeSampleBySample(int32_t, int32_t, host::HostCallback callback,
                                                             int32_t hostValue)
{
    const auto driving = tapedeck::FilePlayerModule::Driving::sampleBySample;
    return (new tapedeck::FilePlayerModule(callback, hostValue, driving))->moduleRecord();
}

}  // namespace

host::factory::ModuleRecord* MODULE_CDECL makeCoreModule(int32_t, int32_t, host::HostCallback callback,
                                                         int32_t hostValue)
{
    return (new tapedeck::FilePlayerModule(callback, hostValue))->moduleRecord();
}

const modhost::ModuleLibrary& coreLibrary()
{
    static modhost::ModuleLibrary library;
    // Set on every call, but to the same function each time, so repeated calls change nothing.
    library.makeModule = &makeCoreModule;
    return library;
}

const modhost::ModuleLibrary& sampleBySampleLibrary()
{
    static modhost::ModuleLibrary library;
    library.makeModule = &makeSampleBySample;
    return library;
}

}  // namespace playertest
