// A suite over one entry-point module library: the library loaded once for the suite, instances
// opened on it, and a host callback that answers every request 0.
#pragma once

#include "modhost/lib/ModuleLibrary.h"
#include "modhost/validate/ProbedInstance.h"
#include "platform/Abi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace entrytest {

// `libraryName` is the module's short name, found in MODULE_DIR.
template <const char* libraryName>
class EntryLibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        library = new modhost::ModuleLibrary;
        library->load(modhost::moduleLibraryPath(libraryName, MODULE_DIR));
    }
    static void TearDownTestSuite()
    {
        delete library;
        library = nullptr;
    }

    // An opened instance whose host clock starts at `startClock`, with the request log cleared.
    static std::unique_ptr<modhost::validate::ProbedInstance> opened(uint32_t startClock,
                                                                     modhost::InstanceOptions options = {})
    {
        options.startClock = startClock;
        auto instance = modhost::validate::ProbedInstance::create(*library, options);
        if (!instance)
            return nullptr;
        instance->open();
        instance->clearRequests();
        return instance;
    }

    static inline modhost::ModuleLibrary* library = nullptr;
};

inline int32_t MODULE_CDECL silentHost(void*, int32_t, int32_t, int32_t, void*, float)
{
    return 0;
}

}  // namespace entrytest
