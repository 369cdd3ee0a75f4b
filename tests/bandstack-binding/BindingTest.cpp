// The entry-point binding as the host meets it: the record main hands over, the dispatcher table,
// the event queue and the splitting of blocks at event times, and the plugs. Everything goes
// through the probe module's real main, dispatcher and process entries.
#include "EntryLibraryTest.h"
#include "EntryOpcodes.h"
#include "ProbeProtocol.h"
#include "host/EntryPointAbi.h"
#include "host/ModuleEvent.h"
#include "host/ModuleProperties.h"
#include "modhost/lib/ModuleLibrary.h"
#include "modhost/validate/ProbedInstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using host::HostOpcode;
using host::entry::DispatcherOpcode;
using host::entry::ModuleRecord;
using modhost::InstanceOptions;
using modhost::validate::ProbedInstance;

using entrytest::opcode;

// The overload stands beside entrytest::opcode, which the using-declaration brings in, so one name
// converts both kinds of opcode. The enum type of the argument picks the function.
constexpr int32_t opcode(HostOpcode o)
{
    return static_cast<int32_t>(o);
}

using Trace = std::vector<std::string>;

// The clock is unsigned and wraps modulo 2^32, while the event's time field is signed: 0xFFFFFFF8
// is stored as -8, with the same bits. The tag sits in the third field and comes back as the value
// of a data report.
host::ModuleEvent dataEvent(uint32_t time, int32_t tag)
{
    return host::ModuleEvent{static_cast<int32_t>(time), host::eventData, tag, 0, 0};
}

// The parameters are not in field order: status goes third, value fourth and the pin number last,
// in the pointer-sized field. That width lets a test send pin numbers beyond 32 bits on a 64-bit
// build.
host::ModuleEvent pinUpdate(uint32_t time, uintptr_t pin, int32_t status, int32_t value)
{
    return host::ModuleEvent{static_cast<int32_t>(time), host::eventPinStatus, status, value, pin};
}

// A string literal cannot be a template argument, so the name has to be an array with static
// storage.
constexpr char probeName[] = "bandstack_probe";

// The helpers see the module from two sides. `state` asks it for a snapshot of its inner values,
// while `trace` and `requestsWith` read the log of callbacks that the instance recorded. A test
// usually sends events, processes a block, then compares the log with the expected lines and the
// snapshot with the expected clock and queue length.
class Binding : public entrytest::EntryLibraryTest<probeName> {
protected:
    static probe::State state(ProbedInstance& instance)
    {
        probe::State s;
        // Clearing the whole object covers any padding too, which matters because one test
        // compares two snapshots with memcmp.
        std::memset(&s, 0, sizeof s);
        EXPECT_EQ(instance.dispatch(opcode(DispatcherOpcode::queryOpcode4), 0, 0, &s), 1);
        return s;
    }

    // The record is passed by address and works in both directions: the module puts its results
    // into it, so callers read `answer` or `sample` from the same object afterwards.
    static int32_t command(ProbedInstance& instance, probe::Command& c)
    {
        return instance.dispatch(opcode(DispatcherOpcode::queryOpcode5), 0, 0, &c);
    }

    // The clock is an absolute module time, not an offset into a block. True means that the module
    // answered 1; the call itself runs later, when processing reaches that time.
    static bool schedule(ProbedInstance& instance, probe::CommandKind kind, uint32_t clock)
    {
        probe::Command c{kind, 0, clock, 0, 0, 0, 0.0f};
        return command(instance, c) == 1;
    }

    // What the probe reported, in order, as readable lines.
    static Trace trace(const ProbedInstance& instance)
    {
        Trace lines;
        for (const modhost::HostRequest& r : instance.requests()) {
            // For these reports the pointer field carries a clock time. The unsigned cast prints
            // times before the wrap as large numbers, such as 4294967288 for 0xFFFFFFF8, and not
            // as negative ones.
            const std::string at = " @" + std::to_string(static_cast<uint32_t>(r.ptr));
            switch (r.opcode) {
            case probe::reportRoutine:
                lines.push_back("routine " + std::to_string(r.index) + " " + std::to_string(r.value) + at);
                break;
            case probe::reportAlternateRoutine:
                lines.push_back("alternate " + std::to_string(r.index) + " " + std::to_string(r.value) + at);
                break;
            case probe::reportPlugChange:
                // In a pin report the pointer field carries the pin's stored value instead of a
                // time. It is cast to a signed type so that -1 reads as -1.
                lines.push_back("pin " + std::to_string(r.index) + " status " + std::to_string(r.value) + " holds " +
                                std::to_string(static_cast<int32_t>(r.ptr)));
                break;
            case probe::reportDataEvent:
                lines.push_back("data " + std::to_string(r.value) + at);
                break;
            case probe::reportDeferredCall:
                lines.push_back("deferred" + at);
                break;
            // Ordinary host requests, such as asking for the sample clock, are logged as well.
            // They are left out here, so an expected trace lists the probe's reports alone;
            // `requestsWith` finds the others.
            default:
                break;
            }
        }
        return lines;
    }

    static std::vector<modhost::HostRequest> requestsWith(const ProbedInstance& instance, HostOpcode wanted)
    {
        std::vector<modhost::HostRequest> found;
        for (const modhost::HostRequest& r : instance.requests())
            if (r.opcode == opcode(wanted))
                found.push_back(r);
        return found;
    }
};

using entrytest::silentHost;

TEST_F(Binding, MainHandsOverAFreshRecord)
{
    // The record comes straight from main, with no ProbedInstance around it, so the calls below go
    // through its own dispatcher pointer and pass the record themselves.
    ModuleRecord* record = library->entryMain(&silentHost);
    ASSERT_NE(record, nullptr);
    entrytest::expectFreshRecord(*record);

    // Before the host sets them, the module has the standard rate and block size.
    probe::State s;
    EXPECT_EQ(record->dispatcher(record, opcode(DispatcherOpcode::queryOpcode4), 0, 0, &s, 0.0f), 1);
    EXPECT_EQ(s.sampleRate, 44100.0f);
    EXPECT_EQ(s.blockSize, 1024);
    EXPECT_EQ(s.plugCount, 0);
    EXPECT_EQ(s.sampleClock, 0u);

    // Close of an instance that was never opened.
    EXPECT_EQ(record->dispatcher(record, opcode(DispatcherOpcode::close), 0, 0, nullptr, 0.0f), 1);
}

// The first instance is closed with an event still queued. If the queue or the clock were shared,
// the second would show a data line or a start other than 5000; it must end at 5000 + 16 = 5016.
TEST_F(Binding, TwoInstancesAreIndependent)
{
    auto first = opened(100);
    auto second = opened(5000);
    ASSERT_TRUE(first && second);
    EXPECT_NE(static_cast<ModuleRecord*>(first->moduleRecord())->object,
              static_cast<ModuleRecord*>(second->moduleRecord())->object);

    first->sendEvent(dataEvent(110, 1));
    first->close();
    second->process(0, 16);
    EXPECT_EQ(trace(*second), (Trace{"routine 0 16 @5000"}));
    EXPECT_EQ(state(*second).sampleClock, 5016u);
}

// Pin numbers run from 0 to pinCount - 1, so both pinCount and -1 must answer 0. The sample rate
// travels in the float argument and the block size in the value argument.
TEST_F(Binding, DispatcherAnswersItsTableAndZeroBeyond)
{
    auto instance = opened(0);
    ASSERT_TRUE(instance);

    host::PinDescription description{};
    EXPECT_EQ(instance->dispatch(opcode(DispatcherOpcode::getPinProperties), probe::pinWord, 0, &description), 1);
    EXPECT_EQ(description.datatype, 6);
    EXPECT_EQ(instance->dispatch(opcode(DispatcherOpcode::getPinProperties), probe::pinCount, 0, &description), 0);
    EXPECT_EQ(instance->dispatch(opcode(DispatcherOpcode::getPinProperties), -1, 0, &description), 0);

    host::ModuleProperties properties{};
    EXPECT_EQ(instance->dispatch(opcode(DispatcherOpcode::getModuleInfo), 0, 0, &properties), 1);
    EXPECT_STREQ(properties.id, "probe");

    instance->dispatch(opcode(DispatcherOpcode::setSampleRate), 0, 0, nullptr, 48000.0f);
    instance->dispatch(opcode(DispatcherOpcode::setBlockSize), 0, 256);
    EXPECT_EQ(state(*instance).sampleRate, 48000.0f);
    EXPECT_EQ(state(*instance).blockSize, 256);

    for (int32_t unknown : entrytest::outsideTable) {
        const probe::State before = state(*instance);
        // The arguments are deliberately non-zero and the pointer is valid, so an opcode that was
        // wrongly handled would have something to act on. The snapshots on both sides must match
        // byte for byte.
        EXPECT_EQ(instance->dispatch(unknown, 1, 2, &description, 3.0f), 0) << unknown;
        const probe::State after = state(*instance);
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << unknown;
    }
    // Nothing above may call back into the host, neither the known opcodes nor the unknown ones.
    EXPECT_TRUE(instance->requests().empty());
}

TEST_F(Binding, OpenReadsTheClockAndBuildsOnePlugPerPin)
{
    auto instance = opened(4321);
    ASSERT_TRUE(instance);
    const probe::State s = state(*instance);
    EXPECT_EQ(s.sampleClock, 4321u);
    EXPECT_EQ(s.plugCount, probe::pinCount);
    for (int32_t status : s.statuses)
        EXPECT_EQ(status, 0);

    // Resume takes the host's clock again.
    instance->setSampleClock(77);
    instance->dispatch(opcode(DispatcherOpcode::resume));
    EXPECT_EQ(state(*instance).sampleClock, 77u);
}

TEST_F(Binding, AModuleWithoutPinsGetsNoPlugsAndIgnoresPinUpdates)
{
    // `opened` cannot be used here because it opens the instance at once, and the command that
    // removes the pins has to arrive before open builds the plugs. The last option, 900, is the
    // host's start clock.
    auto instance = ProbedInstance::create(*library, InstanceOptions{44100.0f, 64, true, -1, 900});
    schedule(*instance, probe::commandDescribeNoPins, 0);
    instance->open();
    // The clock must still be read, exactly once, even though there are no plugs to build.
    EXPECT_EQ(requestsWith(*instance, HostOpcode::getSampleClock).size(), 1u);
    EXPECT_EQ(state(*instance).plugCount, 0);
    EXPECT_EQ(state(*instance).sampleClock, 900u);

    instance->clearRequests();
    // The update is due at the first sample, so it does not split the block. It must leave no pin
    // line, and the routine still gets its 8 samples in one call.
    instance->sendEvent(pinUpdate(900, probe::pinChoice, 1, 5));
    instance->process(0, 8);
    EXPECT_EQ(trace(*instance), (Trace{"routine 0 8 @900"}));
}

TEST_F(Binding, ANullCallbackMakesEveryRequestAnswerZero)
{
    // The `false` leaves out the callback. The host's start clock of 3000 therefore cannot reach
    // the module, and the clock request counts as answered with 0.
    auto instance = opened(3000, InstanceOptions{44100.0f, 1024, false, -1, 0});
    ASSERT_TRUE(instance);
    EXPECT_EQ(state(*instance).sampleClock, 0u);
    instance->sendEvent(dataEvent(5, 1));
    instance->process(0, 10);
    // The probe's reports use the same callback, so there is no trace to compare. The clock and
    // the empty queue show instead that the event at 5 was handled within the block from 0 to 10.
    EXPECT_EQ(state(*instance).sampleClock, 10u);
    EXPECT_EQ(state(*instance).queuedEvents, 0);
    EXPECT_TRUE(instance->requests().empty());
}

// A block covers its start time but not its end time. With 64 samples from 1000, the event at 1000
// comes before any audio, the two at 1010 share one split, and the one at 1064 waits for the next
// block.
TEST_F(Binding, BlocksSplitExactlyAtEventTimes)
{
    auto instance = opened(1000);
    ASSERT_TRUE(instance);
    const uint32_t times[] = {1000, 1010, 1010, 1064};
    for (int32_t tag = 0; tag < 4; ++tag)
        instance->sendEvent(dataEvent(times[tag], tag + 1));

    instance->process(0, 64);
    EXPECT_EQ(trace(*instance), (Trace{
                                    "data 1 @1000",
                                    "routine 0 10 @1000",
                                    "data 2 @1010",
                                    "data 3 @1010",
                                    "routine 10 54 @1010",
                                }));
    EXPECT_EQ(state(*instance).queuedEvents, 1);
    EXPECT_EQ(state(*instance).sampleClock, 1064u);

    instance->clearRequests();
    instance->process(0, 64);
    EXPECT_EQ(trace(*instance), (Trace{"data 4 @1064", "routine 0 64 @1064"}));
    EXPECT_EQ(state(*instance).queuedEvents, 0);
    EXPECT_TRUE(instance->guardsIntact());
}

// The offset into the buffers and the clock are separate: the routine starts at sample 16, but the
// time is still 250 and moves by the count alone, to 350.
TEST_F(Binding, ABlockWithoutEventsIsOneRoutineCall)
{
    auto instance = opened(250);
    ASSERT_TRUE(instance);
    instance->process(16, 100);
    EXPECT_EQ(trace(*instance), (Trace{"routine 16 100 @250"}));
    EXPECT_EQ(state(*instance).sampleClock, 350u);
}

TEST_F(Binding, EventsAreHandledInTimeOrderAndEqualTimesInArrivalOrder)
{
    struct Case {
        const char*           name;
        std::vector<uint32_t> times;  // in arrival order; event i carries tag i + 1
        Trace                 expected;
        uint32_t              start = 1000;
    };
    // The cases cover insertion at the tail, in the middle and before the head of the queue. All
    // blocks have 40 samples, so the routine counts in a case add up to 40. In the wrap case they
    // are 8 + 8 + 8 + 16, starting at 0xFFFFFFF0 and passing through 0.
    const Case cases[] = {
        {"in order",
         {1000, 1010, 1020, 1030},
         {"data 1 @1000", "routine 0 10 @1000", "data 2 @1010", "routine 10 10 @1010", "data 3 @1020",
          "routine 20 10 @1020", "data 4 @1030", "routine 30 10 @1030"}},
        {"in order, equal times at the tail",
         {1010, 1010, 1025, 1025},
         {"routine 0 10 @1000", "data 1 @1010", "data 2 @1010", "routine 10 15 @1010", "data 3 @1025", "data 4 @1025",
          "routine 25 15 @1025"}},
        {"one behind the tail, then in order again",
         {1010, 1030, 1020, 1030, 1035},
         {"routine 0 10 @1000", "data 1 @1010", "routine 10 10 @1010", "data 3 @1020", "routine 20 10 @1020",
          "data 2 @1030", "data 4 @1030", "routine 30 5 @1030", "data 5 @1035", "routine 35 5 @1035"}},
        {"the head's time behind later ones",
         {1010, 1020, 1010},
         {"routine 0 10 @1000", "data 1 @1010", "data 3 @1010", "routine 10 10 @1010", "data 2 @1020",
          "routine 20 20 @1020"}},
        {"before the head, then in order",
         {1020, 1010, 1020, 1030},
         {"routine 0 10 @1000", "data 2 @1010", "routine 10 10 @1010", "data 1 @1020", "data 3 @1020",
          "routine 20 10 @1020", "data 4 @1030", "routine 30 10 @1030"}},
        {"in order across the wrap of the clock",
         {0xFFFFFFF8u, 0, 0, 8},
         {"routine 0 8 @4294967280", "data 1 @4294967288", "routine 8 8 @4294967288", "data 2 @0", "data 3 @0",
          "routine 16 8 @0", "data 4 @8", "routine 24 16 @8"},
         0xFFFFFFF0u},
        {"reversed",
         {1030, 1020, 1010},
         {"routine 0 10 @1000", "data 3 @1010", "routine 10 10 @1010", "data 2 @1020", "routine 20 10 @1020",
          "data 1 @1030", "routine 30 10 @1030"}},
        {"equal times",
         {1005, 1005, 1005},
         {"routine 0 5 @1000", "data 1 @1005", "data 2 @1005", "data 3 @1005", "routine 5 35 @1005"}},
        {"mixed",
         {1020, 1005, 1020, 1005},
         {"routine 0 5 @1000", "data 2 @1005", "data 4 @1005", "routine 5 15 @1005", "data 1 @1020", "data 3 @1020",
          "routine 20 20 @1020"}},
    };
    for (const Case& c : cases) {
        // A new instance for each case starts with an empty queue and its clock at `start`, so no
        // case depends on the one before it.
        auto instance = opened(c.start);
        ASSERT_TRUE(instance);
        for (size_t i = 0; i < c.times.size(); ++i)
            instance->sendEvent(dataEvent(c.times[i], static_cast<int32_t>(i + 1)));
        instance->process(0, 40);
        EXPECT_EQ(trace(*instance), c.expected) << c.name;
    }
}

TEST_F(Binding, TheQueuedEventIsACopyOfTheHostsRecord)
{
    auto instance = opened(1000);
    ASSERT_TRUE(instance);
    host::ModuleEvent event = dataEvent(1004, 42);
    instance->dispatch(opcode(DispatcherOpcode::addEvent), 0, 0, &event);
    // The host may reuse its record as soon as the dispatcher returns. Overwriting it here would
    // spoil both time and tag if the module had kept the pointer instead of the contents.
    std::memset(&event, 0xEE, sizeof event);
    instance->process(0, 8);
    EXPECT_EQ(trace(*instance), (Trace{"routine 0 4 @1000", "data 42 @1004", "routine 4 4 @1004"}));
}

// The second block proves that the call does not repeat. It starts at buffer offset 0 again while
// the clock has moved on to 1032, and the first block splits into 10 and 22 samples around 1010.
TEST_F(Binding, AScheduledCallRunsOnceAtItsTime)
{
    auto instance = opened(1000);
    ASSERT_TRUE(instance);
    EXPECT_TRUE(schedule(*instance, probe::commandScheduleReport, 1010));
    EXPECT_EQ(state(*instance).queuedEvents, 1);
    instance->process(0, 32);
    instance->process(0, 32);
    EXPECT_EQ(trace(*instance),
              (Trace{"routine 0 10 @1000", "deferred @1010", "routine 10 22 @1010", "routine 0 32 @1032"}));
    EXPECT_EQ(state(*instance).queuedEvents, 0);
}

// The switch runs between two segments: the 10 samples before 1010 go to the old routine and the
// remaining 54 to the new one, within the same block.
TEST_F(Binding, ANewProcessRoutineTakesOverAtTheNextSegment)
{
    auto instance = opened(1000);
    ASSERT_TRUE(instance);
    EXPECT_TRUE(schedule(*instance, probe::commandScheduleSwitch, 1010));
    instance->process(0, 64);
    EXPECT_EQ(trace(*instance), (Trace{"routine 0 10 @1000", "alternate 10 54 @1010"}));
}

// The block runs from 0xFFFFFFF0 to 0x10. As distances from its start, the events lie at 24, 8 and
// 32 samples, although as plain numbers 0xFFFFFFF8 is the largest. The last one falls on the end
// of the block and stays queued.
TEST_F(Binding, ClockTimesWrapModulo2To32)
{
    auto instance = opened(0xFFFFFFF0u);
    ASSERT_TRUE(instance);
    instance->sendEvent(dataEvent(0x00000008u, 2));
    instance->sendEvent(dataEvent(0xFFFFFFF8u, 1));
    instance->sendEvent(dataEvent(0x00000010u, 3));
    instance->process(0, 32);
    EXPECT_EQ(trace(*instance), (Trace{
                                    "routine 0 8 @4294967280",
                                    "data 1 @4294967288",
                                    "routine 8 16 @4294967288",
                                    "data 2 @8",
                                    "routine 24 8 @8",
                                }));
    EXPECT_EQ(state(*instance).sampleClock, 0x10u);
    EXPECT_EQ(state(*instance).queuedEvents, 1);
}

// A late event would otherwise make a segment of almost 2^32 samples and write far past the
// pin buffers.
TEST_F(Binding, ALateEventIsHandledAtTheStartOfItsBlock)
{
    auto instance = opened(1000, InstanceOptions{44100.0f, 64, true, -1, 0});
    ASSERT_TRUE(instance);
    instance->sendEvent(dataEvent(1010, 2));
    instance->sendEvent(dataEvent(995, 1));
    instance->sendEvent(dataEvent(0x80000000u + 1000u, 3));  // as far behind as a 32-bit clock can tell
    instance->process(0, 64);
    // As signed distances from the clock at 1000, tags 2, 1 and 3 lie at 10, -5 and -2^31, hence
    // the order 3, 1, 2. The data lines show the events' own times, while the first routine call
    // still starts at 1000 and the counts add up to 64.
    EXPECT_EQ(trace(*instance), (Trace{"data 3 @2147484648", "data 1 @995", "routine 0 10 @1000", "data 2 @1010",
                                       "routine 10 54 @1010"}));
    EXPECT_EQ(state(*instance).sampleClock, 1064u);
    EXPECT_TRUE(instance->guardsIntact());
}

TEST_F(Binding, AnEmptyOrNegativeBlockDoesNothing)
{
    // The event is already due at 1000, yet a block without samples must neither handle it nor
    // move the clock. The 4-sample block that follows finds it still waiting.
    for (int32_t count : {0, -1, INT32_MIN}) {
        auto instance = opened(1000);
        ASSERT_TRUE(instance);
        instance->sendEvent(dataEvent(1000, 1));
        instance->process(0, count);
        EXPECT_TRUE(trace(*instance).empty()) << count;
        EXPECT_EQ(state(*instance).sampleClock, 1000u) << count;
        EXPECT_EQ(state(*instance).queuedEvents, 1) << count;

        instance->process(0, 4);
        EXPECT_EQ(trace(*instance), (Trace{"data 1 @1000", "routine 0 4 @1000"})) << count;
        EXPECT_TRUE(instance->guardsIntact());
    }
}

TEST_F(Binding, OtherEventKindsAreDequeuedWithoutEffect)
{
    auto instance = opened(1000);
    ASSERT_TRUE(instance);
    const int32_t kinds[] = {1, 4, 21, -1};
    // Events of these kinds have no handler but still mark a time, so the block is split at 1002.
    // Four events at the same time make one split, not four.
    for (int32_t kind : kinds)
        instance->sendEvent(host::ModuleEvent{1002, kind, 9, 9, 0});
    instance->process(0, 4);
    EXPECT_EQ(trace(*instance), (Trace{"routine 0 2 @1000", "routine 2 2 @1002"}));
    EXPECT_EQ(state(*instance).queuedEvents, 0);
}

// The host's kind-3 event carries an address the module never gave it: calling or freeing it would
// crash or corrupt the heap.
TEST_F(Binding, AKind3EventFromTheHostIsNeitherCalledNorFreed)
{
    auto instance = opened(1000);
    ASSERT_TRUE(instance);
    int32_t hostObject = 0;
    // The first address is that of a live variable, whose value is checked at the end; the second
    // belongs to no object of this test. Both events still split the block at their times, as the
    // three routine lines show.
    instance->sendEvent(
        host::ModuleEvent{1001, host::eventDeferredCall, 0, 0, reinterpret_cast<uintptr_t>(&hostObject)});
    instance->sendEvent(host::ModuleEvent{1002, host::eventDeferredCall, 0, 0, 0xDEADBEE0u});
    instance->process(0, 4);
    EXPECT_EQ(trace(*instance), (Trace{"routine 0 1 @1000", "routine 1 1 @1001", "routine 2 2 @1002"}));
    EXPECT_EQ(hostObject, 0);
}

TEST_F(Binding, PinUpdatesStoreTheirValueByDatatype)
{
    struct Case {
        probe::Pin pin;
        int32_t    value;
        int32_t    holds;  // the pin's variable afterwards
    };
    // The choice pin keeps the low 16 bits as a signed number: 0x12345 becomes 0x2345 and 0x1FFFF
    // becomes -1. The flag pin turns any non-zero value into 1, and 0x100 shows that the test is
    // not on the low byte alone. The word pin keeps all 32 bits, while text and spare pins leave
    // their variable as it was.
    const Case cases[] = {
        {probe::pinChoice, 3, 3},
        {probe::pinChoice, 0x12345, 0x2345},
        {probe::pinChoice, 0x1FFFF, -1},
        {probe::pinChoice, -2, -2},
        {probe::pinFlag, -5, 1},
        {probe::pinFlag, 0x100, 1},
        {probe::pinFlag, 0, 0},
        {probe::pinWord, INT32_MIN, INT32_MIN},
        {probe::pinWord, 0x7FFFFFFF, 0x7FFFFFFF},
        {probe::pinText, 7, probe::untouched},
        {probe::pinSpare, 7, probe::untouched},
    };
    for (const Case& c : cases) {
        auto instance = opened(1000);
        ASSERT_TRUE(instance);
        instance->sendEvent(pinUpdate(1000, c.pin, 2, c.value));
        instance->process(0, 1);
        const std::string update = "pin " + std::to_string(c.pin) + " status 2 holds " + std::to_string(c.holds);
        EXPECT_EQ(trace(*instance), (Trace{update, "routine 0 1 @1000"})) << c.pin << " " << c.value;

        const auto textRequests = requestsWith(*instance, HostOpcode::setTextPinValue);
        // The text pin's value is passed on to the host in a request, with the pin as index and a
        // null pointer. The other pins must make no such request.
        if (c.pin == probe::pinText) {
            ASSERT_EQ(textRequests.size(), 1u);
            EXPECT_EQ(textRequests[0].index, probe::pinText);
            EXPECT_EQ(textRequests[0].value, c.value);
            EXPECT_EQ(textRequests[0].ptr, 0u);
        } else {
            EXPECT_TRUE(textRequests.empty()) << c.pin;
        }
    }
}

TEST_F(Binding, APinUpdateNeverChangesASignalPinsBufferAddress)
{
    auto instance = opened(1000);
    ASSERT_TRUE(instance);
    // A signal pin's variable holds the address of its buffer. Storing 12345 there would make the
    // next audio access go to a wild address, so the update may change the pin's status but not
    // this value.
    const uintptr_t address = state(*instance).signalIn;
    EXPECT_EQ(address, reinterpret_cast<uintptr_t>(instance->buffer(probe::pinSignalIn)));
    instance->sendEvent(pinUpdate(1000, probe::pinSignalIn, 2, 12345));
    instance->process(0, 1);
    EXPECT_EQ(state(*instance).signalIn, address);
    EXPECT_EQ(state(*instance).statuses[probe::pinSignalIn], 2);
}

TEST_F(Binding, Status1IsVisibleOnlyWhileTheModuleIsTold)
{
    auto instance = opened(1000);
    ASSERT_TRUE(instance);
    instance->sendEvent(pinUpdate(1000, probe::pinWord, 1, 10));
    instance->sendEvent(pinUpdate(1000, probe::pinChoice, 2, 4));
    instance->process(0, 1);
    // The module sees status 1 while it is told of the change, but the status is back at 0 once
    // the block is done. Status 2 stays until another update replaces it. The value 10 is kept in
    // both situations.
    EXPECT_EQ(trace(*instance), (Trace{"pin 4 status 1 holds 10", "pin 1 status 2 holds 4", "routine 0 1 @1000"}));
    EXPECT_EQ(state(*instance).statuses[probe::pinWord], 0);
    EXPECT_EQ(state(*instance).statuses[probe::pinChoice], 2);
    EXPECT_EQ(state(*instance).word, 10);

    // The first block moved the clock by one sample, so 1001 is the start of this one.
    instance->sendEvent(pinUpdate(1001, probe::pinChoice, 0, 5));
    instance->process(0, 1);
    EXPECT_EQ(state(*instance).statuses[probe::pinChoice], 0);
}

TEST_F(Binding, UpdatesOfPinsWithoutAPlugAreIgnored)
{
    auto instance = ProbedInstance::create(*library, InstanceOptions{});
    // Before open there are no plugs at all.
    instance->sendEvent(pinUpdate(0, probe::pinChoice, 2, 1));
    instance->process(0, 1);
    EXPECT_EQ(trace(*instance), (Trace{"routine 0 1 @0"}));

    instance->open();
    instance->clearRequests();
    // pinCount is the first number without a plug. The largest values would look like -1 if
    // narrowed to a signed 32-bit number, and would then pass a check against the upper bound
    // alone.
    const uintptr_t pins[] = {probe::pinCount, 1000, 0xFFFFFFFFu, ~uintptr_t{0}};
    for (uintptr_t pin : pins)
        instance->sendEvent(pinUpdate(1, pin, 2, 1));
    instance->process(0, 1);
    EXPECT_EQ(trace(*instance), (Trace{"routine 0 1 @1"}));
}

// The four commands reach the plugs directly, without an event or a block. The last one names
// pinCount, which has no plug: it must answer 0 and send nothing, which leaves three requests in
// the log.
TEST_F(Binding, PlugsAskTheHostForTheirPin)
{
    auto instance = opened(1000, InstanceOptions{44100.0f, 64, true, -1, 0});
    ASSERT_TRUE(instance);

    probe::Command status{probe::commandReportStatus, probe::pinSignalOut, 1234, 2, 0, -1, 0.0f};
    EXPECT_EQ(command(*instance, status), 1);
    // The record goes in with -1, so the 0 read back shows that the host's reply was written to
    // it.
    probe::Command query{probe::commandPinQuery1, probe::pinFlag, 0, 0, 0, -1, 0.0f};
    EXPECT_EQ(command(*instance, query), 1);
    EXPECT_EQ(query.answer, 0);
    probe::Command request{probe::commandPinRequest4, probe::pinWord, 0, 11, 22, -1, 0.0f};
    EXPECT_EQ(command(*instance, request), 1);
    probe::Command none{probe::commandPinQuery1, probe::pinCount, 0, 0, 0, -1, 0.0f};
    EXPECT_EQ(command(*instance, none), 0);

    const std::vector<modhost::HostRequest>& r = instance->requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ((std::vector<int32_t>{r[0].opcode, r[0].index, r[0].value}),
              (std::vector<int32_t>{opcode(HostOpcode::setPinStatus), probe::pinSignalOut, 2}));
    EXPECT_EQ(r[0].ptr, 1234u);
    EXPECT_EQ(instance->outputStatus(probe::pinSignalOut), 2);
    EXPECT_EQ((std::vector<int32_t>{r[1].opcode, r[1].index, r[1].value}),
              (std::vector<int32_t>{opcode(HostOpcode::queryPin), probe::pinFlag, 0}));
    EXPECT_EQ(r[1].ptr, 0u);
    // The two arguments travel in different fields of the request: 11 arrives in the pointer and
    // 22 in the value.
    EXPECT_EQ((std::vector<int32_t>{r[2].opcode, r[2].index, r[2].value}),
              (std::vector<int32_t>{opcode(HostOpcode::pinRequest), probe::pinWord, 22}));
    EXPECT_EQ(r[2].ptr, 11u);
}

TEST_F(Binding, CurrentSampleReadsTheBufferAtTheModulesClock)
{
    auto instance = opened(1000, InstanceOptions{44100.0f, 64, true, -1, 0});
    ASSERT_TRUE(instance);
    float* in = instance->buffer(probe::pinSignalIn);
    // Multiples of 0.25 in this range are exact in a float, so the sample can be compared for
    // equality.
    for (int32_t n = 0; n < 64; ++n)
        in[n] = static_cast<float>(n) * 0.25f;

    // The host's block started at 1000; the module is at 1016.
    instance->process(0, 16);
    probe::Command sample{probe::commandCurrentSample, probe::pinSignalIn, 0, 0, 0, 0, -1.0f};
    EXPECT_EQ(command(*instance, sample), 1);
    // The index is the module's clock minus the start of the host's block: 1016 - 1000 = 16, and
    // sample 16 holds 16 * 0.25 = 4.
    EXPECT_EQ(sample.sample, 4.0f);
    EXPECT_EQ(requestsWith(*instance, HostOpcode::getPinClock).size(), 1u);

    // At 1064 the host names a sample past its 64-sample buffer.
    instance->process(16, 48);
    sample.sample = -1.0f;
    EXPECT_EQ(command(*instance, sample), 1);
    // 1064 - 1000 = 64 is one past the last index, 63, so the result is 0 instead of a read beyond
    // the buffer. The -1 set before the call shows that this 0 was really written.
    EXPECT_EQ(sample.sample, 0.0f);
    EXPECT_TRUE(instance->guardsIntact());
}

// Under the sanitizers, a leak or a double free of a queued event or its call fails the test.
TEST_F(Binding, EventsStillQueuedAreFreedWithTheInstance)
{
    auto instance = opened(1000);
    ASSERT_TRUE(instance);
    EXPECT_TRUE(schedule(*instance, probe::commandScheduleReport, 5000));
    EXPECT_TRUE(schedule(*instance, probe::commandScheduleSwitch, 6000));
    instance->sendEvent(dataEvent(7000, 1));
    instance->sendEvent(host::ModuleEvent{7000, host::eventDeferredCall, 0, 0, 0xDEADBEE0u});
    // The queue now mixes two calls the module created itself, a plain data event and a host event
    // whose address is not the module's to free. Closing has to release the first two together
    // with their calls and leave that address alone.
    EXPECT_EQ(state(*instance).queuedEvents, 4);
    instance->close();
    // Closing discards the events without running them: no deferred report and no data line may
    // appear.
    EXPECT_TRUE(trace(*instance).empty());
}

}  // namespace
