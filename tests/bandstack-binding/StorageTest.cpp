// The entry-point binding when the allocator gives no storage: every allocation the binding makes
// is of the non-throwing form, and this test's replacement of those forms fails them on request.
#include "bandstack/EntryModuleBase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Non-throwing allocations still to succeed before they start to fail; negative: never fail.
int failAfter = -1;

// Counts down the allocations still allowed. With failAfter at 1 the first call lets its
// allocation through and leaves 0, and the second and all later ones are refused. The counter
// stays at 0 then: one step further would make it negative, which means never fail.
bool allocationRefused()
{
    if (failAfter < 0)
        return false;
    if (failAfter == 0)
        return true;
    --failAfter;
    return false;
}

}  // namespace

// Replaces the global form for the whole test program. The storage comes from the throwing form,
// which is not counted, so ordinary containers go on working while allocations are being refused.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (allocationRefused())
        return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        // The function is noexcept, so an exception let through here would end the program; null
        // is how this form reports failure.
        return nullptr;
    }
}

// Shares the counter with the single-object form, so failAfter counts both kinds in the order they
// are made.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (allocationRefused())
        return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using bandstack::EntryModuleBase;

// A module with three word pins that counts what the binding does to it. Its members are public so
// that the tests can compare them directly.
class CountingModule : public EntryModuleBase {
public:
    CountingModule() : EntryModuleBase(nullptr) { setProcessRoutine(&CountingModule::count); }

    bool getPinProperties(int32_t index, host::PinDescription* description) noexcept override
    {
        if (static_cast<uint32_t>(index) >= 3)
            return false;
        description->variable = &words[index];
        // Only the variable and the datatype are filled in; the other fields stay as the caller
        // set them.
        description->datatype = host::datatypeWord;
        return true;
    }

    int32_t onPlugStateChange(bandstack::Plug*) noexcept override
    {
        ++updates;
        return 0;
    }

    // Keeps the values in the order they are handled, which shows the queue's order. The vector
    // grows through the throwing form and is not affected by failAfter.
    void handleDataEvent(uint32_t, int32_t value) noexcept override { handled.push_back(value); }

    void deferred() { ++deferredCalls; }
    // Adds up the counts, so the total is the block's length even when the block is run in several
    // pieces between events.
    void count(int32_t, int32_t sampleCount) { samples += sampleCount; }

    int32_t              words[3] = {};
    int32_t              updates = 0;
    int32_t              deferredCalls = 0;
    int32_t              samples = 0;
    std::vector<int32_t> handled;
};

class Storage : public ::testing::Test {
protected:
    // The counter is global, so a refusal left on would carry over into the next test.
    void TearDown() override { failAfter = -1; }
};

// Events 1 and 3 are queued at times 4 and 3, and event 2 at time 2 gets no storage. The block of
// 8 samples then handles 3 before 1, by time and not by arrival, and still renders all 8 samples.
TEST_F(Storage, AnEventWithoutStorageIsDropped)
{
    CountingModule module;
    module.open();
    EXPECT_NE(module.addEvent(host::ModuleEvent{4, host::eventData, 1, 0, 0}), nullptr);
    failAfter = 0;
    EXPECT_EQ(module.addEvent(host::ModuleEvent{2, host::eventData, 2, 0, 0}), nullptr);
    failAfter = -1;
    EXPECT_NE(module.addEvent(host::ModuleEvent{3, host::eventData, 3, 0, 0}), nullptr);
    module.processBlock(0, 8);
    EXPECT_EQ(module.handled, (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(module.samples, 8);
    EXPECT_EQ(module.getSampleClock(), 8u);
}

// The first allocation of a scheduled call is the call, the second its event; either failing
// leaves nothing queued and nothing leaked.
TEST_F(Storage, AScheduledCallWithoutStorageIsNotQueued)
{
    for (int allowed : {0, 1}) {
        CountingModule module;
        module.open();
        failAfter = allowed;
        EXPECT_FALSE(module.scheduleCall(2, &CountingModule::deferred)) << allowed;
        // Allocation is restored before the checks, so that only scheduleCall itself meets the
        // refusal.
        failAfter = -1;
        EXPECT_TRUE(module.queuedEvents().empty()) << allowed;
        module.processBlock(0, 4);
        EXPECT_EQ(module.deferredCalls, 0) << allowed;
        EXPECT_EQ(module.samples, 4) << allowed;
    }
}

TEST_F(Storage, WithoutStorageForThePlugsTheModuleRunsWithNone)
{
    CountingModule module;
    // Set before open, since that is where the plugs are allocated.
    failAfter = 0;
    module.open();
    failAfter = -1;
    EXPECT_EQ(module.plugCount(), 0);
    EXPECT_EQ(module.plugAt(0), nullptr);
    // The pin status event finds no plug, so it must neither write 99 into words[1] nor announce
    // an update, while the block still renders its 4 samples.
    module.addEvent(host::ModuleEvent{0, host::eventPinStatus, 2, 99, 1});
    module.processBlock(0, 4);
    EXPECT_EQ(module.updates, 0);
    EXPECT_EQ(module.words[1], 0);
    EXPECT_EQ(module.samples, 4);

    // A later open that gets its storage builds the plugs.
    module.open();
    // An assertion, not an expectation: the loop below dereferences the plugs, so the test must
    // stop here if they are not there.
    ASSERT_EQ(module.plugCount(), 3);
    for (int32_t pin = 0; pin < 3; ++pin) {
        ASSERT_NE(module.plugAt(pin), nullptr);
        EXPECT_EQ(module.plugAt(pin)->getVariable(), &module.words[pin]);
        EXPECT_EQ(module.plugAt(pin)->getDatatype(), host::datatypeWord);
    }
    // The same event as before, which now reaches its plug: it writes 99 and brings exactly one
    // update.
    module.addEvent(host::ModuleEvent{0, host::eventPinStatus, 2, 99, 1});
    module.processBlock(0, 4);
    EXPECT_EQ(module.words[1], 99);
    EXPECT_EQ(module.updates, 1);
}

}  // namespace
