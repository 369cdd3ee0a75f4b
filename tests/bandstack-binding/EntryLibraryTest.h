// A suite over one entry-point module library: the library loaded once for the suite, instances
// opened on it, a host callback that answers every request 0, and what a record fresh from main
// holds.
#pragma once

#include "host/EntryPointAbi.h"
#include "modhost/lib/ModuleLibrary.h"
#include "modhost/validate/ProbedInstance.h"
#include "platform/Abi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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
    static std::unique_ptr<modhost::validate::ProbedInstance> opened(uint32_t                 startClock,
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

// The record as main hands it over: the magic, its entries, an object of its own, the one and
// every unused word 0; on 32-bit builds word by word at the offsets the host reads.
inline void expectFreshRecord(const host::entry::ModuleRecord& record)
{
    EXPECT_EQ(record.magic, 0x8bc3c095u);
    EXPECT_NE(record.dispatcher, nullptr);
    EXPECT_NE(record.process, nullptr);
    EXPECT_NE(record.object, nullptr);
    EXPECT_NE(record.object, static_cast<const void*>(&record));
    EXPECT_EQ(record.one, 1);
    EXPECT_EQ(record.unused36, 0u);
    for (uint32_t word : record.unused8)
        EXPECT_EQ(word, 0u);
    for (uint32_t word : record.unused48)
        EXPECT_EQ(word, 0u);
#if HOST_ABI_32BIT
    uint32_t words[27];
    std::memcpy(words, &record, sizeof words);
    EXPECT_EQ(words[0], 0x8bc3c095u);
    EXPECT_EQ(words[1], reinterpret_cast<uintptr_t>(record.dispatcher));
    EXPECT_EQ(words[8], reinterpret_cast<uintptr_t>(record.object));
    EXPECT_EQ(words[10], 1u);
    EXPECT_EQ(words[11], reinterpret_cast<uintptr_t>(record.process));
    for (int i : {2, 3, 4, 5, 6, 7, 9})
        EXPECT_EQ(words[i], 0u) << "word " << i;
    for (int i = 12; i < 27; ++i)
        EXPECT_EQ(words[i], 0u) << "word " << i;
#endif
}

}  // namespace entrytest
