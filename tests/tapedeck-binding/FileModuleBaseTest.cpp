// The factory-export base through its record entries: plugs, events, routines and the opcode table.
#include "RecordingModule.h"
#include "tapedeck/FilePlayerModule.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tapedeck::testing {
namespace {

using host::HostOpcode;
using host::factory::DispatcherOpcode;
using host::factory::ProcessRoutine;
using host::factory::ProcessRoutineInfo;

// Drives FileModuleBase through the entries of its record, with RecordingHost as the host and
// either RecordingModule or the real FilePlayerModule on top. A test sets the pin count the host
// will report, makes a module, sends open so that the plugs are built, and then reads the plugs,
// the notes taken by the hooks or the host's list of requests. The host's state is static, so it
// is cleared before each test. Modules are created with new and destroyed by the close opcode, so
// nothing may be read from them afterwards.
constexpr int32_t opcode(DispatcherOpcode o)
{
    return static_cast<int32_t>(o);
}

// True when `variable` lies inside `plug`: the plug keeps the pin's value in its own storage.
bool inOwnStorage(const Plug* plug)
{
    const auto* const address = static_cast<const char*>(plug->getVariable());
    const auto* const begin = reinterpret_cast<const char*>(plug);
    // The end is exclusive. A null variable compares below the plug's address and so counts as
    // outside.
    return address >= begin && address < begin + sizeof *plug;
}

class FileModuleBaseTest : public ::testing::Test {
protected:
    // Clears the logs and sets the pin count to 0, so a test that names no count gets no plugs.
    void SetUp() override { RecordingHost::reset(0); }

    // The module's own pin table and the count the host reports are separate inputs and may
    // disagree on purpose. The count has to be set before open, which is when the host is asked
    // for it.
    RecordingModule* make(std::vector<host::PinDescription> pins, int32_t hostPinCount)
    {
        RecordingHost::pinCount = hostPinCount;
        return new RecordingModule(&RecordingHost::callback, std::move(pins));
    }
    // Destroys the module through its record. The caller's pointer is invalid afterwards.
    static void close(FileModuleBase* module)
    {
        host::factory::ModuleRecord* record = module->moduleRecord();
        EXPECT_EQ(record->dispatcher(record, opcode(DispatcherOpcode::close), 0, 0, nullptr, 0.0f), 1);
    }

    // Supplies distinct addresses for pins to name as their variables. The tests compare the
    // addresses and do not read the contents. The fixture outlives the modules, so the addresses
    // stay valid until close.
    float* variables[8] = {};
};

TEST_F(FileModuleBaseTest, PlayerPinsBindToTheirVariablesWhenTheHostCounts16)
{
    RecordingHost::reset(16);
    auto*                        player = new FilePlayerModule(&RecordingHost::callback, 0);
    host::factory::ModuleRecord* record = player->moduleRecord();
    record->dispatcher(record, opcode(DispatcherOpcode::open), 0, 0, nullptr, 0.0f);

    // Stops the test on a wrong count, because the loop below asks for 16 plugs by index.
    ASSERT_EQ(player->plugCount(), 16);
    for (int32_t pin = 0; pin < 16; ++pin) {
        host::PinDescription d{};
        ASSERT_TRUE(player->getPinProperties(pin, &d));
        const Plug* plug = player->plugAt(pin);
        ASSERT_NE(plug, nullptr) << pin;
        // The module's answer for a pin and the plug built from it must name the same address.
        // Plug and pin numbers agree here because no player pin is passed over.
        EXPECT_EQ(plug->getVariable(), d.variable) << pin;
        EXPECT_EQ(plug->getIndex(), pin);
        EXPECT_EQ(plug->getDatatype(), d.datatype);
        EXPECT_EQ(plug->getStatus(), 0);
    }
    // For a signal pin without a variable the base fetches a buffer with getPinValue, as the
    // repeating-pin test shows.
    EXPECT_EQ(RecordingHost::count(HostOpcode::getPinValue), 0) << "every player pin names its variable";
    close(player);
}

TEST_F(FileModuleBaseTest, HostPinCountDecidesThePlugs)
{
    // The count the host reports, the number of plug slots that result, and how many of those
    // slots hold a plug.
    struct Case {
        int32_t hostCount;
        int32_t built;
        int32_t bound;
    };
    // A negative count acts like 0. With 20 the host wants more than the 16 player pins, so 20
    // slots exist and the last four stay null. With 5 only the first five pins get a plug.
    for (const Case c : {Case{0, 0, 0}, Case{-3, 0, 0}, Case{20, 20, 16}, Case{5, 5, 5}}) {
        RecordingHost::reset(c.hostCount);
        auto* player = new FilePlayerModule(&RecordingHost::callback, 0);
        player->dispatch(opcode(DispatcherOpcode::open), 0, 0, nullptr, 0.0f);
        EXPECT_EQ(player->plugCount(), c.built) << c.hostCount;
        int32_t bound = 0;
        for (int32_t i = 0; i < player->plugCount(); ++i)
            bound += player->plugAt(i) != nullptr;
        EXPECT_EQ(bound, c.bound) << c.hostCount;
        close(player);
    }
}

TEST_F(FileModuleBaseTest, RepeatingLastPinServesTheExtraPlugsWithBuffersFromTheHost)
{
    // Pin 0 takes plug 0. Pin 1 is last and repeats, so it serves plugs 1 to 4 of the five the
    // host counts.
    RecordingModule* module = make({signalPin(&variables[0]), signalPin(nullptr, host::pinFlagRepeats)}, 5);
    module->dispatchThroughRecord(DispatcherOpcode::open);

    ASSERT_EQ(module->plugCount(), 5);
    EXPECT_EQ(module->plugAt(0)->getVariable(), &variables[0]);
    // Picks out the buffer requests in the order they were made. Plug 0 has a variable of its own,
    // so the list starts at 1, and the index sent is the plug's, not that of the repeated pin.
    std::vector<int32_t> askedFor;
    for (const auto& r : RecordingHost::requests)
        if (r.opcode == static_cast<int32_t>(HostOpcode::getPinValue))
            askedFor.push_back(r.index);
    EXPECT_EQ(askedFor, (std::vector<int32_t>{1, 2, 3, 4}));
    for (int32_t i = 1; i < 5; ++i) {
        const Plug* plug = module->plugAt(i);
        ASSERT_NE(plug, nullptr);
        EXPECT_EQ(plug->getDatatype(), host::datatypeSignal);
        ASSERT_TRUE(inOwnStorage(plug));
        // The plug's storage holds the address the host answered, which is the base plus the plug
        // index: plug 3 holds 0x5003. It is stored at pointer width and narrowed here to match the
        // host's 32-bit answer.
        EXPECT_EQ(static_cast<int32_t>(*static_cast<const uintptr_t*>(plug->getVariable())),
                  RecordingHost::bufferAddressBase + i);
    }
    close(module);
}

TEST_F(FileModuleBaseTest, PinFlagsDecideWhoTakesAPlug)
{
    // Pin 1 takes no plug; pin 2 has the cancelling flag too and takes one; the last pin does not
    // repeat, so the fourth plug the host counts stays unbound.
    RecordingModule* module = make({signalPin(&variables[0]), signalPin(&variables[1], host::pinFlagNoPlug),
                                    signalPin(&variables[2], host::pinFlagNoPlug | host::pinFlagKeepPlug)},
                                   3);
    module->dispatchThroughRecord(DispatcherOpcode::open);
    // Stops the test if the plug is missing, since its variable is read below.
    ASSERT_NE(module->plugAt(1), nullptr);
    EXPECT_EQ(module->plugAt(0)->getVariable(), &variables[0]);
    // Passing over pin 1 moves the later pins down, so pin 2 sits on plug 1. From there on plug
    // and pin indexes differ.
    EXPECT_EQ(module->plugAt(1)->getVariable(), &variables[2]);
    // The host counts three plugs but only two pins take one, so the third slot is null.
    EXPECT_EQ(module->plugAt(2), nullptr);
    close(module);
}

TEST_F(FileModuleBaseTest, PlugStorageFollowsTheDatatypeWhenNoVariableIsNamed)
{
    // The values equal their positions, so the plug at index n is the one with datatype n.
    const int32_t                     datatypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<host::PinDescription> pins;
    for (int32_t datatype : datatypes)
        pins.push_back(host::PinDescription{nullptr, host::pinInput, datatype, "p", nullptr, nullptr, 0});
    RecordingModule* module = make(pins, static_cast<int32_t>(pins.size()));
    module->dispatchThroughRecord(DispatcherOpcode::open);
    for (int32_t datatype : datatypes) {
        const Plug* plug = module->plugAt(datatype);
        ASSERT_NE(plug, nullptr);
        // For these datatypes the plug provides the value's storage itself. For the others its
        // variable stays null, so code that uses such a plug cannot assume an address.
        const bool hasStorage = datatype == 0 || datatype == 4 || datatype == 5 || datatype == 6 || datatype == 8;
        if (hasStorage)
            EXPECT_TRUE(inOwnStorage(plug)) << datatype;
        else
            EXPECT_EQ(plug->getVariable(), nullptr) << datatype;
    }
    close(module);
}

TEST_F(FileModuleBaseTest, StatusOneIsVisibleOnlyDuringTheNotification)
{
    RecordingModule* module = make({signalPin(&variables[0]), signalPin(&variables[1])}, 2);
    module->dispatchThroughRecord(DispatcherOpcode::open);

    // In a pin event the third field carries the status and the last one the plug index.
    module->eventThroughRecord({0, host::eventPinStatus, 1, 0, 0});
    module->eventThroughRecord({0, host::eventPinStatus, 2, 0, 1});
    ASSERT_EQ(module->notifications.size(), 2u);
    EXPECT_EQ(module->notifications[0].plug, 0);
    EXPECT_EQ(module->notifications[0].statusSeen, 1);
    // The hook saw 1, but the status is back to 0 once the event returns. Status 2, sent to the
    // other plug, stays. A module that cares about status 1 must therefore act inside the hook.
    EXPECT_EQ(module->plugAt(0)->getStatus(), 0);
    EXPECT_EQ(module->notifications[1].statusSeen, 2);
    EXPECT_EQ(module->plugAt(1)->getStatus(), 2);
    close(module);
}

TEST_F(FileModuleBaseTest, PinEventsForPlugsThatDoNotExistAreIgnored)
{
    // One pin that does not repeat against a count of three: plugs 1 and 2 are null slots and 3 is
    // the first index past the end. The all-ones value would read as -1 if it were narrowed to a
    // signed index.
    RecordingModule* module = make({signalPin(&variables[0])}, 3);
    module->eventThroughRecord({0, host::eventPinStatus, 2, 0, 0});  // before open
    module->dispatchThroughRecord(DispatcherOpcode::open);
    for (uintptr_t plug : {uintptr_t{1}, uintptr_t{2}, uintptr_t{3}, ~uintptr_t{0}})  // unbound, past the end
        module->eventThroughRecord({0, host::eventPinStatus, 2, 0, plug});
    EXPECT_TRUE(module->notifications.empty());
    close(module);
}

TEST_F(FileModuleBaseTest, DataAndCallEventsReachTheirHooks)
{
    // Static because a member function of a local class cannot reach the test's automatic
    // variables. It rises only when the routine receives a non-null object.
    static int called = 0;
    struct Target {
        static void MODULE_CDECL routine(void* object) { called += object != nullptr; }
    };
    RecordingModule* module = make({}, 0);
    module->eventThroughRecord({77, host::eventData, -5, 0x12348001, 0});
    // The address of the routine to call travels in the event's last, pointer-sized field.
    module->eventThroughRecord({0, host::eventCallRequest, 0, 0, reinterpret_cast<uintptr_t>(&Target::routine)});
    // Type 9 belongs to no hook. The checks below allow one data event and one call, so it must
    // have no effect.
    module->eventThroughRecord({0, 9, 0, 0, 0});
    ASSERT_EQ(module->dataEvents.size(), 1u);
    EXPECT_EQ(module->dataEvents[0].time, 77);
    EXPECT_EQ(module->dataEvents[0].value, -5);
    // Only the low 16 bits of the fourth field arrive, as a signed number: 0x12348001 becomes
    // 0x8001, which is -32767.
    EXPECT_EQ(module->dataEvents[0].value2, static_cast<int16_t>(0x8001));
    EXPECT_EQ(called, 1);
    close(module);
}

TEST_F(FileModuleBaseTest, RoutineChangeRewritesTheRecordBeforeTellingTheHost)
{
    struct Routines {
        static int32_t MODULE_CDECL other(void*, int32_t, int32_t) { return 0; }
    };
    RecordingModule*     module = make({}, 0);
    // A copy, so it keeps the first routine whatever is set later.
    const ProcessRoutine initial = module->currentProcessRoutine();
    EXPECT_EQ(module->moduleRecord()->process, &FileModuleBase::nullRoutine);

    // Setting the routine that is already in place sends the host nothing.
    module->setProcessRoutine(initial);
    EXPECT_EQ(RecordingHost::count(HostOpcode::processRoutineChanged), 0);

    module->setProcessRoutine(ProcessRoutine{&Routines::other, {0, 0, 0}});
    ASSERT_EQ(RecordingHost::count(HostOpcode::processRoutineChanged), 1);
    // The host reads the record's process word during the notification itself, so finding the new
    // address there proves that the record was written first.
    EXPECT_EQ(RecordingHost::processAtChange[0], &Routines::other);
    module->setProcessRoutine(ProcessRoutine{&Routines::other, {0, 0, 0}});
    EXPECT_EQ(RecordingHost::count(HostOpcode::processRoutineChanged), 1);
    // The address is unchanged and only one of the three words differs, yet this counts as a new
    // routine.
    module->setProcessRoutine(ProcessRoutine{&Routines::other, {0, 1, 0}});
    EXPECT_EQ(RecordingHost::count(HostOpcode::processRoutineChanged), 2)
        << "the three words count for a non-null address";
    close(module);
}

TEST_F(FileModuleBaseTest, OpcodeTableAnswersAndCallsTheRightOperations)
{
    RecordingModule*     module = make({signalPin(&variables[0])}, 1);
    host::PinDescription d{};
    EXPECT_EQ(module->dispatchThroughRecord(DispatcherOpcode::getPinProperties, 0, 0, &d), 1);
    EXPECT_EQ(module->dispatchThroughRecord(DispatcherOpcode::getPinProperties, 1, 0, &d), 0);
    // The rate travels in the float argument and the block size in the value argument. Both answer
    // 0, so the stored values are what shows that the calls worked.
    EXPECT_EQ(module->dispatchThroughRecord(DispatcherOpcode::setSampleRate, 0, 0, nullptr, 48000.0f), 0);
    EXPECT_EQ(module->dispatchThroughRecord(DispatcherOpcode::setBlockSize, 0, 256), 0);
    EXPECT_EQ(module->getSampleRate(), 48000.0f);
    EXPECT_EQ(module->getBlockSize(), 256);
    // The two dispatches leave three entries in the log: resume twice, and resumeIndex once, for
    // index 3. Index 0 therefore never reaches resumeIndex.
    EXPECT_EQ(module->dispatchThroughRecord(DispatcherOpcode::resume, 0), 0);
    EXPECT_EQ(module->dispatchThroughRecord(DispatcherOpcode::resume, 3), 0);
    void* const misc = reinterpret_cast<void*>(uintptr_t{0x40});
    // The dispatcher takes index before value, but the hook receives value first: index 4 and
    // value 9 are logged as 9 4, and the pointer 0x40 as 64.
    EXPECT_EQ(module->dispatchThroughRecord(DispatcherOpcode::miscRequest, 4, 9, misc), 0);
    EXPECT_EQ(module->calls, (std::vector<std::string>{"resume", "resume", "resumeIndex 3", "misc 9 4 64"}));
    // The loop variable hides the helper function of the same name, and its type selects the
    // overload that takes a plain number.
    for (int32_t opcode : {4, 5, 7, 9, 10, 11, 14, 15, 100, -1, INT32_MIN})
        EXPECT_EQ(module->dispatchThroughRecord(opcode), 0) << opcode;
    close(module);
}

TEST_F(FileModuleBaseTest, FreshModuleKeepsDefaultRateAndBlockSize)
{
    RecordingModule* module = make({}, 0);
    // Neither open nor a rate or block size has been sent, so these are the values a module must
    // be able to work with from the start.
    EXPECT_EQ(module->getSampleRate(), 44100.0f);
    EXPECT_EQ(module->getBlockSize(), 1024);
    close(module);
}

TEST_F(FileModuleBaseTest, ProcessRoutineInfoIsSharedAndNamesTheLastAsker)
{
    RecordingModule* first = make({}, 0);
    RecordingModule* second = make({}, 0);
    const int32_t    a = first->dispatchThroughRecord(DispatcherOpcode::getProcessRoutineInfo);
    // The answer is an address carried in an int32_t. It is whole only when pointers have 32 bits,
    // so the fields are read only under that condition.
    const auto*      info = reinterpret_cast<const ProcessRoutineInfo*>(static_cast<intptr_t>(a));
    if (HOST_ABI_32BIT) {
        // Has to come before the second module asks, because that request rewrites the same block.
        EXPECT_EQ(info->routine, &first->currentProcessRoutine());
    }
    const int32_t b = second->dispatchThroughRecord(DispatcherOpcode::getProcessRoutineInfo);
    EXPECT_EQ(a, b);
    if (HOST_ABI_32BIT) {
        EXPECT_EQ(info->one, 1);
        EXPECT_EQ(info->size, 16);
        EXPECT_EQ(info->routine, &second->currentProcessRoutine());
        EXPECT_EQ(info->zero, 0);
    }
    close(first);
    close(second);
}

TEST_F(FileModuleBaseTest, CloseDestroysTheModuleOpenedOrNot)
{
    bool  destroyed = false;
    auto* never = new RecordingModule(&RecordingHost::callback, {}, &destroyed);
    // The answer must be 1 even without an open. The destructor reports through the flag, since
    // the module cannot be asked once it is gone.
    EXPECT_EQ(never->dispatchThroughRecord(DispatcherOpcode::close), 1);
    EXPECT_TRUE(destroyed);
    // Neither construction nor close without an open sends the host a request.
    EXPECT_TRUE(RecordingHost::requests.empty());

    // Cleared again so that the second module's destructor has to set it.
    destroyed = false;
    RecordingHost::pinCount = 1;
    auto* opened = new RecordingModule(&RecordingHost::callback, {signalPin(&variables[0])}, &destroyed);
    opened->dispatchThroughRecord(DispatcherOpcode::open);
    opened->dispatchThroughRecord(DispatcherOpcode::open);  // a second open keeps the plugs it has
    EXPECT_EQ(opened->plugCount(), 1);
    EXPECT_EQ(opened->dispatchThroughRecord(DispatcherOpcode::close), 1);
    EXPECT_TRUE(destroyed);
}

TEST_F(FileModuleBaseTest, NullCallbackSkipsEveryRequest)
{
    auto* module = new RecordingModule(nullptr, {signalPin(nullptr, host::pinFlagRepeats)});
    module->dispatchThroughRecord(DispatcherOpcode::open);
    // There is no host to count the pins, so no plugs are built even though the pin repeats.
    EXPECT_EQ(module->plugCount(), 0);
    EXPECT_EQ(module->hostRequest(host::HostOpcode::getSampleClock, 0, 0, nullptr), 0);
    // With no plugs, index 0 is already past the end and the event is dropped.
    module->eventThroughRecord({0, host::eventPinStatus, 2, 0, 0});
    EXPECT_TRUE(module->notifications.empty());
    close(module);
}

}  // namespace
}  // namespace tapedeck::testing
