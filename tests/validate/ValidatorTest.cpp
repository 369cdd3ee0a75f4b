// The validator against modules with one known fault each: it must pass the clean one and name
// the fault of every other, with the same report for the same seed.
#include "modhost/validate/Checks.h"
#include "modhost/validate/RequestRules.h"
#include "platform/ProcessResources.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace modhost;
using namespace modhost::validate;

// Runs the complete validator inside the test process on modules built for the purpose and judges
// it by its counts and the text of its report. Each run loads the module's library anew, executes
// the checks and returns plain copies, so results can be compared after the library is gone. The
// fault table pairs a module with the check that must fail and the words that must explain it. The
// last test needs no module: it hands made-up requests straight to the rule function.
struct ValidationRun {
    int32_t     passed = 0;
    int32_t     failed = 0;
    std::string report;
};

ValidationRun validate(const std::string& module, uint64_t seed = 3)
{
    // The library and the stream are declared before the validation that uses them, so they are
    // destroyed after it.
    ModuleLibrary library;
    library.load(moduleLibraryPath(module, MODULE_DIR));
    std::ostringstream out;
    Validation         validation(library, ValidationOptions{1, seed, ""}, out);
    runAllChecks(validation);
    // The counts and the report are copied out before the locals are destroyed.
    return ValidationRun{validation.passed(), validation.failed(), out.str()};
}

TEST(Validator, PassesACleanModule)
{
    const ValidationRun run = validate("faulty_none");
    EXPECT_EQ(run.failed, 0) << run.report;
    // Zero failures would also result if no checks had run, so a minimum number of passes is
    // required.
    EXPECT_GT(run.passed, 10);
    EXPECT_NE(run.report.find(std::to_string(run.passed) + " passed, 0 failed"), std::string::npos);
}

// Both texts are matched as fragments of the report, so a case needs only as much of a check's
// name as tells it apart.
struct FaultCase {
    const char* module;
    const char* failedCheck;  // the start of a check's name that must fail
    const char* fault;        // what its line must say
};

// Adds nothing to its base. It gives the parameterised tests a suite name.
class ValidatorFinds : public testing::TestWithParam<FaultCase> {};

TEST_P(ValidatorFinds, TheModulesFault)
{
    const FaultCase& c = GetParam();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
    // negative heap figure means there is no count, and then only the heap leak case is skipped.
    if (std::string(c.failedCheck).rfind("leaks: heap", 0) == 0 && platform::heapBytesInUse() < 0)
        GTEST_SKIP() << "this platform does not count heap memory";
    const ValidationRun run = validate(c.module);
    EXPECT_GT(run.failed, 0) << run.report;
    // The name follows the word FAIL directly, so a passing check of the same name does not
    // satisfy this.
    EXPECT_NE(run.report.find(std::string("FAIL ") + c.failedCheck), std::string::npos) << run.report;
    EXPECT_NE(run.report.find(c.fault), std::string::npos) << run.report;
    EXPECT_NE(run.report.find(" failed\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ValidatorFinds,
    testing::Values(
        FaultCase{"faulty_guard", "sample rate 44100 Hz", "a guard region around a pin buffer was overwritten"},
        FaultCase{"faulty_guard", "random pin values", "written at sample"},
        FaultCase{"faulty_nan", "random pin values (0, +-1e30", "while every input has been finite"},
        FaultCase{"faulty_shared_state", "instances: ", "differs between two instances fed alike"},
        FaultCase{"faulty_leak", "leaks: heap memory", "bytes more in use after the rounds than before"},
        FaultCase{"faulty_bad_request", "random pin values", "request opcode 0 for pin 7, which does not exist"}),
    [](const testing::TestParamInfo<FaultCase>& info) {
        // The index keeps the names unique, as the test framework requires: the guard module
        // appears twice and becomes faulty_guard_0 and faulty_guard_1.
        return std::string(info.param.module) + "_" + std::to_string(info.index);
    });

TEST(Validator, SameSeedSameReport)
{
    const ValidationRun first = validate("faulty_nan", 11);
    const ValidationRun second = validate("faulty_nan", 11);
    // The whole text is compared, so the order of the checks and every printed number must repeat,
    // not just the verdicts.
    EXPECT_EQ(first.report, second.report);
}

TEST(RequestRules, TellWellFormedFromMalformed)
{
    // Pins 0 and 1 keep the default direction and pin 2 is the only output. With three pins, index
    // 3 is the first that does not exist.
    std::vector<PinInfo> pins(3);
    pins[0].datatype = host::datatypeSignal;
    pins[1].datatype = host::datatypeText;
    pins[2].datatype = host::datatypeSignal;
    pins[2].direction = host::pinOutput;
    using host::HostOpcode;
    struct Case {
        HostOpcode opcode;
        int32_t    index;
        int32_t    value;
        uintptr_t  ptr;
        bool       wellFormed;
    };
    const auto outside = [](int32_t opcode) { return static_cast<HostOpcode>(opcode); };  // in no table
    // Most refused rows differ from an accepted one in a single field, which isolates the rule. A
    // status needs an existing output pin and accepts 0 and 2 but not -1 or 3. A text request
    // needs a text pin, a non-zero value and a non-zero pointer. The sample clock request ignores
    // its index, so 99 is accepted.
    const Case cases[] = {
        {HostOpcode::setPinStatus, 2, 2, 0, true},
        {HostOpcode::setPinStatus, 2, 0, 0, true},
        {HostOpcode::setPinStatus, 2, 3, 0, false},
        {HostOpcode::setPinStatus, 2, -1, 0, false},
        {HostOpcode::setPinStatus, 0, 2, 0, false},
        {HostOpcode::setPinStatus, 3, 2, 0, false},
        {HostOpcode::setPinStatus, -1, 2, 0, false},
        {HostOpcode::getSampleClock, 99, 0, 0, true},
        {HostOpcode::getPinText, 1, 300, 64, true},
        {HostOpcode::getPinText, 1, 0, 64, false},
        {HostOpcode::getPinText, 1, 300, 0, false},
        {HostOpcode::getPinText, 0, 300, 64, false},
        {HostOpcode::getPinValue, 2, 0, 0, true},
        {HostOpcode::getPinValue, 3, 0, 0, false},
        {HostOpcode::processRoutineChanged, 0, 0, 0, true},
        {HostOpcode::sleep, 0, 0, 0, true},
        {HostOpcode::getPinCount, 0, 0, 0, true},
        {outside(5), 0, 0, 0, false},
        {outside(-1), 0, 0, 0, false},
        {outside(9), 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        const HostRequest request{static_cast<int32_t>(c.opcode), c.index, c.value, c.ptr};
        // The rule function returns a description of the fault, and an empty one means the request
        // is well formed.
        EXPECT_EQ(requestFault(request, pins).empty(), c.wellFormed)
            << "opcode " << request.opcode << " index " << c.index << " value " << c.value;
    }
}

}  // namespace
