// The bandstack library as the host meets it: its one export, the record it hands over, and
// instances made, driven and closed through the host library.
#include "EntryLibraryTest.h"
#include "EntryOpcodes.h"
#include "host/EntryPointAbi.h"
#include "host/ModuleEvent.h"
#include "modhost/lib/ModuleLibrary.h"
#include "modhost/validate/ProbedInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using host::entry::DispatcherOpcode;
using host::entry::ModuleRecord;
using modhost::InstanceOptions;
using modhost::validate::ProbedInstance;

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
    entrytest::expectFreshRecord(*record);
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
