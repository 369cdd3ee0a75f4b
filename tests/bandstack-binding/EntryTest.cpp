// The bandstack library as the host meets it: its one export, the record it hands over, and
// instances made, driven and closed through the host library.
#include "bandstack/ModuleRecord.h"
#include "host/ModuleEvent.h"
#include "modhost/lib/Instance.h"
#include "modhost/lib/ModuleLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using modhost::Instance;
using modhost::InstanceOptions;
using modhost::ModuleLibrary;

constexpr int32_t outputPin = 16;

class BandstackEntry : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        library = new ModuleLibrary;
        ASSERT_TRUE(library->load(modhost::moduleLibraryPath("bandstack", MODULE_DIR), error)) << error;
    }
    static void TearDownTestSuite() { delete library; }

    static std::unique_ptr<Instance> opened(uint32_t startClock)
    {
        InstanceOptions options;
        options.blockSize = 64;
        options.startClock = startClock;
        std::string error;
        auto instance = Instance::create(*library, options, error);
        EXPECT_TRUE(instance) << error;
        if (instance)
            instance->open();
        return instance;
    }

    static inline ModuleLibrary* library = nullptr;
};

int32_t MODULE_CDECL silentHost(void*, int32_t, int32_t, int32_t, void*, float)
{
    return 0;
}

TEST_F(BandstackEntry, IsAnEntryPointLibrary)
{
    EXPECT_EQ(library->generation(), modhost::Generation::entryPoint);
}

TEST_F(BandstackEntry, MainHandsOverAFreshRecordThatCloseDestroysUnopened)
{
    bandstack::ModuleRecord* record = library->entryMain(&silentHost);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->magic, 0x8bc3c095u);
    EXPECT_NE(record->dispatcher, nullptr);
    EXPECT_NE(record->process, nullptr);
    EXPECT_NE(record->object, nullptr);
    EXPECT_EQ(record->one, 1);
    EXPECT_EQ(record->unused36, 0u);
    for (uint32_t word : record->unused8)
        EXPECT_EQ(word, 0u);
    for (uint32_t word : record->unused48)
        EXPECT_EQ(word, 0u);
#if HOST_ABI_32BIT
    uint32_t words[27];
    std::memcpy(words, record, sizeof words);
    EXPECT_EQ(words[0], 0x8bc3c095u);
    EXPECT_EQ(words[1], reinterpret_cast<uintptr_t>(record->dispatcher));
    EXPECT_EQ(words[8], reinterpret_cast<uintptr_t>(record->object));
    EXPECT_EQ(words[10], 1u);
    EXPECT_EQ(words[11], reinterpret_cast<uintptr_t>(record->process));
    for (int i : {2, 3, 4, 5, 6, 7, 9})
        EXPECT_EQ(words[i], 0u) << "word " << i;
    for (int i = 12; i < 27; ++i)
        EXPECT_EQ(words[i], 0u) << "word " << i;
#endif
    EXPECT_EQ(record->dispatcher(record, 1, 0, 0, nullptr, 0.0f), 1);
}

TEST_F(BandstackEntry, DescribesSeventeenPins)
{
    std::string error;
    auto instance = Instance::create(*library, InstanceOptions{}, error);
    ASSERT_TRUE(instance) << error;
    EXPECT_EQ(instance->pins().size(), 17u);
    host::PinDescription description{};
    EXPECT_EQ(instance->dispatch(6, 17, 0, &description), 0);
    EXPECT_EQ(instance->dispatch(6, -1, 0, &description), 0);
    EXPECT_EQ(instance->dispatch(10), 0);
}

// Each instance reports its output's status at the time of its own pin update, after the other
// one is gone.
TEST_F(BandstackEntry, TwoInstancesRunIndependently)
{
    auto first = opened(1000);
    auto second = opened(50000);
    ASSERT_TRUE(first && second);
    EXPECT_NE(static_cast<bandstack::ModuleRecord*>(first->moduleRecord())->object,
              static_cast<bandstack::ModuleRecord*>(second->moduleRecord())->object);

    first->announceAt(3, host::pinStatusRunning, 0, 1005);
    second->announceAt(3, host::pinStatusRunning, 0, 50010);
    first->close();

    second->clearRequests();
    second->process(0, 64);
    EXPECT_EQ(second->outputStatus(outputPin), host::pinStatusRunning);
    bool reported = false;
    for (const modhost::HostRequest& r : second->requests())
        if (r.opcode == 0 && r.index == outputPin) {
            EXPECT_EQ(r.ptr, 50010u);
            reported = true;
        }
    EXPECT_TRUE(reported);
    EXPECT_TRUE(second->guardsIntact());
}

}  // namespace
