// The bandstack library as the host meets it: its one export, the record it hands over, and
// instances made, driven and closed through the host library.
#include "EntryLibraryTest.h"
#include "EntryOpcodes.h"
#include "host/EntryPointAbi.h"
#include "host/ModuleEvent.h"
#include "modhost/lib/ModuleLibrary.h"
#include "modhost/validate/ProbedInstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using host::entry::DispatcherOpcode;
using host::entry::ModuleRecord;
using modhost::validate::ProbedInstance;
using modhost::InstanceOptions;

using entrytest::opcode;

constexpr int32_t outputPin = 16;

constexpr char bandstackName[] = "bandstack";
using BandstackEntry = entrytest::EntryLibraryTest<bandstackName>;
using entrytest::silentHost;

const InstanceOptions smallBlocks{44100.0f, 64};

TEST_F(BandstackEntry, IsAnEntryPointLibrary)
{
    EXPECT_EQ(library->generation(), modhost::Generation::entryPoint);
}

TEST_F(BandstackEntry, MainHandsOverAFreshRecordThatCloseDestroysUnopened)
{
    ModuleRecord* record = library->entryMain(&silentHost);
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
    EXPECT_EQ(record->dispatcher(record, opcode(DispatcherOpcode::close), 0, 0, nullptr, 0.0f), 1);
}

TEST_F(BandstackEntry, DescribesSeventeenPins)
{
    auto instance = ProbedInstance::create(*library, InstanceOptions{});
    EXPECT_EQ(instance->pins().size(), 17u);
    host::PinDescription description{};
    EXPECT_EQ(instance->dispatch(opcode(DispatcherOpcode::getPinProperties), 17, 0, &description), 0);
    EXPECT_EQ(instance->dispatch(opcode(DispatcherOpcode::getPinProperties), -1, 0, &description), 0);
    for (int32_t unknown : entrytest::outsideTable)
        EXPECT_EQ(instance->dispatch(unknown), 0) << unknown;
}

// Each instance reports its output's status at the time of its own pin update, after the other
// one is gone.
TEST_F(BandstackEntry, TwoInstancesRunIndependently)
{
    auto first = opened(1000, smallBlocks);
    auto second = opened(50000, smallBlocks);
    ASSERT_TRUE(first && second);
    EXPECT_NE(static_cast<ModuleRecord*>(first->moduleRecord())->object,
              static_cast<ModuleRecord*>(second->moduleRecord())->object);

    first->announceAt(3, host::pinStatusRunning, 0, 1005);
    second->announceAt(3, host::pinStatusRunning, 0, 50010);
    first->close();

    second->clearRequests();
    second->process(0, 64);
    EXPECT_EQ(second->outputStatus(outputPin), host::pinStatusRunning);
    bool reported = false;
    for (const modhost::HostRequest& r : second->requests())
        if (r.opcode == static_cast<int32_t>(host::HostOpcode::setPinStatus) && r.index == outputPin) {
            EXPECT_EQ(r.ptr, 50010u);
            reported = true;
        }
    EXPECT_TRUE(reported);
    EXPECT_TRUE(second->guardsIntact());
}

}  // namespace

// A host that calls an entry without its record finds nothing there: the dispatcher answers 0, the
// process entry does nothing, and the instance goes on working.
TEST_F(BandstackEntry, EntriesWithoutARecordAnswerZeroAndDoNothing)
{
    ModuleRecord* record = library->entryMain(&silentHost);
    ASSERT_NE(record, nullptr);
    for (DispatcherOpcode o : {DispatcherOpcode::open, DispatcherOpcode::close, DispatcherOpcode::getModuleInfo})
        EXPECT_EQ(record->dispatcher(nullptr, opcode(o), 0, 0, nullptr, 0.0f), 0) << opcode(o);
    record->process(nullptr, 0, 64);
    host::PinDescription description{};
    EXPECT_EQ(record->dispatcher(record, opcode(DispatcherOpcode::getPinProperties), 0, 0, &description, 0.0f), 1);
    EXPECT_EQ(record->dispatcher(record, opcode(DispatcherOpcode::close), 0, 0, nullptr, 0.0f), 1);
}
