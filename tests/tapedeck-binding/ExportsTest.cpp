// The tapedeck library as the host meets it: its two exports, the record they hand over, the
// pin table, and instances made and closed through the host library.
#include "host/FactoryExportAbi.h"
#include "host/ModuleProperties.h"
#include "modhost/lib/ModuleLibrary.h"
#include "modhost/validate/ProbedInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using host::factory::DispatcherOpcode;
using host::factory::makeModuleSelector;
using host::factory::ModuleRecord;
using modhost::ModuleLibrary;
using modhost::validate::ProbedInstance;

constexpr int32_t opcode(DispatcherOpcode o)
{
    return static_cast<int32_t>(o);
}

// The library is loaded once for the whole suite and shared by its tests, so a test must leave
// nothing behind in it. Each test makes its own instances: a record from makeModule is closed by
// the test through the dispatcher, while ProbedInstance wraps the same steps.
class TapedeckExports : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        library = new ModuleLibrary;
        library->load(modhost::moduleLibraryPath("tapedeck", MODULE_DIR));
    }
    static void TearDownTestSuite() { delete library; }

    // Answers every request with 0 and writes nothing through the pointer, so these tests show
    // what the module does without help from its host.
    static int32_t MODULE_CDECL silentHost(void*, int32_t, int32_t, int32_t, void*, float) { return 0; }

    // Copies a record into 32-bit words so that it can be checked by position or for untouched
    // filling. The size must be a multiple of four, because the vector holds bytes / 4 words while
    // the copy takes all the bytes.
    static std::vector<uint32_t> words(const void* record, size_t bytes)
    {
        std::vector<uint32_t> w(bytes / 4);
        std::memcpy(w.data(), record, bytes);
        return w;
    }

    static inline ModuleLibrary* library = nullptr;
};

TEST_F(TapedeckExports, IsAFactoryExportLibrary)
{
    EXPECT_EQ(library->generation(), modhost::Generation::factoryExport);
}

TEST_F(TapedeckExports, ModulePropertiesWriteTheRevisionAlwaysAndTheTextsOnlyForIndexZero)
{
    host::ModuleProperties p;
    // Filling with 0xA5 makes a field the library leaves alone recognisable. The copy in marker is
    // compared by pointer value, since the filled pointers lead nowhere and must not be read as
    // text.
    std::memset(&p, 0xA5, sizeof p);
    const host::ModuleProperties marker = p;
    // An answer of 0 does not mean an untouched record: the revision is written for index 1 as
    // well, while id, name and about keep their filling.
    EXPECT_EQ(library->getModuleProperties(1, &p), 0);
    EXPECT_EQ(p.revision, 2230);
    EXPECT_EQ(p.id, marker.id);
    EXPECT_EQ(p.name, marker.name);
    EXPECT_EQ(p.about, marker.about);
    EXPECT_EQ(library->getModuleProperties(-1, &p), 0);

    EXPECT_EQ(library->getModuleProperties(0, &p), 1);
    EXPECT_EQ(p.revision, 2230);
    EXPECT_STREQ(p.id, "VL_Tapeloom2+");
    EXPECT_STREQ(p.name, "vorlund Tapeloom2+ module ");
    // Even the successful call leaves these two words as the host supplied them.
    EXPECT_EQ(p.hostWord12, marker.hostWord12);
    EXPECT_EQ(p.hostWord16, marker.hostWord16);

    const std::string about = p.about;
    EXPECT_EQ(std::count(about.begin(), about.end(), '\n'), 56) << "57 lines";
    EXPECT_NE(about.back(), '\n');
    EXPECT_EQ(about.substr(0, about.find('\n')), "VL Tapeloom2+ V1.1.3");
    EXPECT_NE(about.find("\n   Gate\n\t- Trigger mode - Starts play."), std::string::npos);
    EXPECT_NE(about.find("\n\tfor Start Adj, End Adj, and Pitch."), std::string::npos);
}

// A host that passes no record for a description is answered 0, for every index, pins past the
// last included.
TEST_F(TapedeckExports, NullDescriptionRecordsAreAnsweredWithZero)
{
    EXPECT_EQ(library->getModuleProperties(0, nullptr), 0);
    EXPECT_EQ(library->getModuleProperties(1, nullptr), 0);
    ModuleRecord* record = library->makeModule(0, makeModuleSelector, &silentHost, 0);
    ASSERT_NE(record, nullptr);
    // Pin 15 is the last one and 16 the first past it. A null record has to give 0 on both sides
    // of that limit, and for the file-name pin 2 and the enumeration pin 7 too.
    for (int32_t pin : {0, 2, 7, 15, 16, -1})
        EXPECT_EQ(record->dispatcher(record, opcode(DispatcherOpcode::getPinProperties), pin, 0, nullptr, 0.0f), 0)
            << pin;
    EXPECT_EQ(record->dispatcher(record, opcode(DispatcherOpcode::close), 0, 0, nullptr, 0.0f), 1);
}

TEST_F(TapedeckExports, MakeModuleAcceptsOnlyIndexZeroAndItsSelector)
{
    EXPECT_EQ(makeModuleSelector, 1);  // the word every host passes
    // Each refused call gets either the index or the selector wrong, not both, so each condition
    // is shown to refuse by itself.
    EXPECT_EQ(library->makeModule(0, 2, &silentHost, 5), nullptr);
    EXPECT_EQ(library->makeModule(0, 0, &silentHost, 5), nullptr);
    EXPECT_EQ(library->makeModule(1, makeModuleSelector, &silentHost, 5), nullptr);
    EXPECT_EQ(library->makeModule(-1, makeModuleSelector, &silentHost, 5), nullptr);
}

TEST_F(TapedeckExports, RecordCarriesMagicObjectAndEntries)
{
    // 0x1234 is an arbitrary value that must come back unchanged in hostValue.
    ModuleRecord* record = library->makeModule(0, makeModuleSelector, &silentHost, 0x1234);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->magic, 0x72100168u);
    EXPECT_EQ(record->one, 1);
    EXPECT_EQ(record->hostValue, 0x1234);
    EXPECT_NE(record->object, nullptr);
    EXPECT_EQ(record->unused16, 0u);
    EXPECT_NE(record->dispatcher, nullptr);
    EXPECT_NE(record->process, nullptr);
    EXPECT_NE(record->event, nullptr);
    for (uint32_t w : record->unused32)
        EXPECT_EQ(w, 0u);
#if HOST_ABI_32BIT
    // The same record read by position, as a host with its own declaration of it would. With
    // 32-bit pointers the object takes one word, and 48 bytes make 12 words. Words 5 to 7 are not
    // compared here.
    const std::vector<uint32_t> w = words(record, 48);
    EXPECT_EQ(w[0], 0x72100168u);
    EXPECT_EQ(w[1], 1u);
    EXPECT_EQ(w[2], 0x1234u);
    EXPECT_EQ(w[3], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record->object)));
    EXPECT_EQ(w[4], 0u);
    for (int i = 8; i < 12; ++i)
        EXPECT_EQ(w[static_cast<size_t>(i)], 0u);
#endif
    // The routine of a fresh instance does nothing: it asks nothing and writes nothing.
    EXPECT_EQ(record->process(record->object, 0, 64), 0);
    // Close answers 1 although open was never dispatched.
    EXPECT_EQ(record->dispatcher(record, opcode(DispatcherOpcode::close), 0, 0, nullptr, 0.0f), 1);
}

TEST_F(TapedeckExports, PinTableDescribesEachPinAndLeavesTheRestAsSupplied)
{
    struct Row {
        const char* name;
        int32_t     direction;
        int32_t     datatype;
        const char* defaultText;  // null: left as supplied
        const char* extraText;
        uint32_t    flags;  // the marker when left as supplied
    };
    // The value that the 0xA5 filling gives a 32-bit field. A row with keep in flags therefore
    // expects the module not to write them; only the file pin sets its own.
    const uint32_t keep = 0xA5A5A5A5;
    const Row      rows[] = {
             {"Gate", 0, 5, "0", nullptr, keep},
             {"Rewind", 0, 5, "0", nullptr, keep},
             {"Wave File in", 0, 1, nullptr, "wav", 0x0010},
             {"File Pos", 0, 5, "0", nullptr, keep},
             {"Start Adj", 0, 5, "0", nullptr, keep},
             {"End Adj", 0, 5, "10", nullptr, keep},
             {"Pitch", 0, 5, "5", nullptr, keep},
             {"Direction", 0, 0, "0", "Fwd,Rev", keep},
             {"Repeat", 0, 0, "1", "Off,On", keep},
             {"Use File Loop", 0, 0, "0", "Off,On", keep},
             {"Rewind Mode", 0, 0, "0", "Full,File Pos", keep},
             {"Gate Mode", 0, 0, "0", "Off/On,Trigger", keep},
             {"Output L", 1, 5, nullptr, nullptr, keep},
             {"Output R", 1, 5, nullptr, nullptr, keep},
             {"File Pos", 1, 5, nullptr, nullptr, keep},
             {"Play Length (ms)", 1, 5, nullptr, nullptr, keep},
    };
    ModuleRecord* record = library->makeModule(0, makeModuleSelector, &silentHost, 0);
    const auto*   object = static_cast<const char*>(record->object);
    for (int32_t pin = 0; pin < 16; ++pin) {
        const Row&           row = rows[pin];
        host::PinDescription d;
        std::memset(&d, 0xA5, sizeof d);
        const host::PinDescription marker = d;
        // This has to be an ASSERT: if the call failed, d.name would still hold the filling, and
        // comparing it as text would read from a meaningless address.
        ASSERT_EQ(record->dispatcher(record, opcode(DispatcherOpcode::getPinProperties), pin, 0, &d, 0.0f), 1) << pin;
        EXPECT_STREQ(d.name, row.name) << pin;
        EXPECT_EQ(d.direction, row.direction) << pin;
        EXPECT_EQ(d.datatype, row.datatype) << pin;
        // Where a row has no text, the pointer itself is compared with the marker, because it must
        // still be the filling and cannot be read as a string.
        if (row.defaultText)
            EXPECT_STREQ(d.defaultText, row.defaultText) << pin;
        else
            EXPECT_EQ(d.defaultText, marker.defaultText) << pin;
        if (row.extraText)
            EXPECT_STREQ(d.extraText, row.extraText) << pin;
        else
            EXPECT_EQ(d.extraText, marker.extraText) << pin;
        EXPECT_EQ(d.flags, row.flags) << pin;
        // Every pin's variable lies inside the module object.
        const auto* variable = static_cast<const char*>(d.variable);
        // The lower bound is strict, so no pin's variable may sit at the very start of the object.
        // The 4096 bytes are a limit chosen by the test, not the object's size.
        EXPECT_GT(variable, object) << pin;
        EXPECT_LT(variable, object + 4096) << pin;
    }
    // The first index past the table, a negative one and a distant one. A refused call must leave
    // every word of the record as supplied, not just answer 0.
    for (int32_t pin : {16, -1, 1000}) {
        host::PinDescription d;
        std::memset(&d, 0xA5, sizeof d);
        EXPECT_EQ(record->dispatcher(record, opcode(DispatcherOpcode::getPinProperties), pin, 0, &d, 0.0f), 0) << pin;
        const auto w = words(&d, sizeof d);
        for (uint32_t word : w)
            EXPECT_EQ(word, 0xA5A5A5A5u) << pin;
    }
    record->dispatcher(record, opcode(DispatcherOpcode::close), 0, 0, nullptr, 0.0f);
}

// Both instances are open when the first one closes. The second must then still describe its last
// pin and process a block, which would fail if closing one took away something the other uses.
TEST_F(TapedeckExports, TwoInstancesAreIndependent)
{
    auto  first = ProbedInstance::create(*library, {});
    auto  second = ProbedInstance::create(*library, {});
    auto* a = static_cast<ModuleRecord*>(first->moduleRecord());
    auto* b = static_cast<ModuleRecord*>(second->moduleRecord());
    EXPECT_NE(a->object, b->object);
    EXPECT_NE(a->hostValue, b->hostValue);
    first->open();
    second->open();
    first->close();
    host::PinDescription d{};
    EXPECT_EQ(second->dispatch(opcode(DispatcherOpcode::getPinProperties), 15, 0, &d), 1);
    EXPECT_STREQ(d.name, "Play Length (ms)");
    second->process(0, 64);
    EXPECT_TRUE(second->guardsIntact());
}

TEST_F(TapedeckExports, CloseOfANeverOpenedInstanceAsksNothing)
{
    auto instance = ProbedInstance::create(*library, {});
    // Drops whatever was asked during creation, so that the list checked below can only hold
    // requests made by close.
    instance->clearRequests();
    EXPECT_EQ(instance->dispatch(opcode(DispatcherOpcode::close)), 1);
    EXPECT_TRUE(instance->requests().empty());
}

TEST_F(TapedeckExports, UnknownAndNegativeOpcodesAnswerZero)
{
    auto instance = ProbedInstance::create(*library, {});
    // Small numbers, one far beyond them and negatives down to INT32_MIN, so that the signed
    // opcode is tried on both sides of the known range.
    for (int32_t unknown : {4, 5, 7, 9, 10, 11, 14, 200, -1, INT32_MIN})
        EXPECT_EQ(instance->dispatch(unknown), 0) << unknown;
}

}  // namespace

// A host that calls an entry without its record or event finds nothing there: the dispatcher
// answers 0, the event entry does nothing, and the instance goes on working.
TEST_F(TapedeckExports, EntriesWithoutARecordAnswerZeroAndDoNothing)
{
    ModuleRecord* record = library->makeModule(0, makeModuleSelector, &silentHost, 0);
    ASSERT_NE(record, nullptr);
    for (DispatcherOpcode o :
         {DispatcherOpcode::open, DispatcherOpcode::close, DispatcherOpcode::getProcessRoutineInfo})
        EXPECT_EQ(record->dispatcher(nullptr, opcode(o), 0, 0, nullptr, 0.0f), 0) << opcode(o);
    // The event is a well-formed pin-status event for pin 0, so in the first call the null object
    // is the only thing that can make the entry ignore it. The second call has the object but no
    // event.
    host::ModuleEvent event{0, host::eventPinStatus, 2, 0, 0};
    record->event(nullptr, &event);
    record->event(record->object, nullptr);
    host::PinDescription d{};
    EXPECT_EQ(record->dispatcher(record, opcode(DispatcherOpcode::getPinProperties), 0, 0, &d, 0.0f), 1);
    EXPECT_EQ(record->dispatcher(record, opcode(DispatcherOpcode::close), 0, 0, nullptr, 0.0f), 1);
}
