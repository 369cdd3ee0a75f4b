// Every kind of fault in a patch gives one line naming the file, the line and the key, exit
// status 2, and no output file.
#include "RenderFixture.h"

#include "modhost/cli/App.h"
#include "modhost/cli/RenderCommand.h"
#include "modhost/patch/PatchError.h"
#include "modhost/patch/PatchFile.h"

#include <gtest/gtest.h>

#include <fstream>

namespace modhost {
namespace {

// Each row is one faulty patch and the message it must give. The rows are brace-initialized in
// member order, so a new member in the middle would shift the values of every row below it.
struct BadPatch {
    const char* name;
    const char* body;  // follows a valid header; "WAV" stands for the demo sample's path
    int         line;  // of the fault, counted in the whole patch; 0: none named
    // Usually "module.key". Faults without such a pair use other forms: "module[0]", counted from
    // zero, for a module that has no name yet, the bare module name for a duplicate, and "syntax"
    // for text that does not parse.
    const char* key;
    // Compared as a prefix, so a row can stop before wording it does not want to pin. The "syntax"
    // row leaves it empty and checks only the path, line and key.
    const char* message;  // the start of the message
};

// Line 1 to 3 of every patch; the deck module starts at line 4.
const char* header = "sample_rate = 22050\nseconds = 0.1\n[output]\nchannels = [\"deck.Output L\"]\n";

// The first row is also the patch of TheCommandExitsWithTwoAndWritesNothing, so whatever stands
// first must give exitBadInput there too. Some rows lean on numbers: pulses at 1 s and 1.01 s meet
// only if the default pulse width is at least 10 ms, and 0.001 ms is about 0.02 of a sample at
// 22050 Hz, where one sample lasts about 0.045 ms.
const BadPatch badPatches[] = {
    {"unknown pin", "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nPich = 5\n", 8, "deck.Pich",
     "no input pin \"Pich\"; the inputs are \"Gate\", \"Rewind\", \"Wave File in\""},
    {"output set as input", "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n\"Output L\" = 5\n", 8,
     "deck.Output L", "\"Output L\" is an output"},
    {"bad choice", "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nDirection = \"Back\"\n", 8, "deck.Direction",
     "no choice \"Back\"; the choices are Fwd, Rev"},
    {"bad choice in automation",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nDirection = [[0, \"Fwd\"], [1, \"Sideways\"]]\n", 8,
     "deck.Direction", "no choice \"Sideways\""},
    {"missing file", "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n\"Wave File in\" = \"no-such.wav\"\n", 8,
     "deck.Wave File in", "no file \"no-such.wav\""},
    {"number for a choice", "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nRepeat = 1\n", 8, "deck.Repeat",
     "a choice pin takes one of Off, On, in quotes"},
    {"number for a file", "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n\"Wave File in\" = 3\n", 8,
     "deck.Wave File in", "expected a file name in quotes"},
    {"text for a signal", "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nPitch = \"high\"\n", 8, "deck.Pitch",
     "a signal pin takes volts"},
    {"choice in a signal automation", "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nPitch = [[0, \"On\"]]\n", 8,
     "deck.Pitch", "a signal pin's automation values are volts"},
    {"volts in a choice automation", "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nRepeat = [[0, 1]]\n", 8,
     "deck.Repeat", "a choice pin's automation values are choices"},
    {"automation out of order", "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nPitch = [[1, 5], [0.5, 6]]\n", 8,
     "deck.Pitch", "automation points must be in time order"},
    {"bad automation point", "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nPitch = [[1, 5, 6]]\n", 8,
     "deck.Pitch", "an automation point is [seconds, value]"},
    {"bad ramp", "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nramp = \"smooth\"\n", 8, "deck.ramp",
     "ramp is \"step\" or \"linear\""},
    {"pulses that meet", "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nGate = { pulses = [1.0, 1.01] }\n", 8,
     "deck.Gate", "the pulses at 1 s and 1.01 s meet or overlap"},
    {"pulses with a ramp",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nGate = { pulses = [1.0], ramp = \"linear\" }\n", 8,
     "deck.Gate", "pulses always step"},
    {"points and pulses",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nGate = { pulses = [1.0], points = [[0, 1]] }\n", 8,
     "deck.Gate", "an automation table has either points"},
    {"unknown key in an automation table",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nGate = { pulse = [1.0] }\n", 8, "deck.Gate",
     "unknown key \"pulse\"; an automation table takes points and ramp, or pulses, width_ms and volts"},
    {"bad ramp of a list",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nPitch = { ramp = \"smooth\", points = [[0, 5]] }\n", 8,
     "deck.Pitch", "ramp is \"step\" or \"linear\""},
    {"pulses on a choice pin", "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nDirection = { pulses = [1.0] }\n",
     8, "deck.Direction", "pulses are volts for a signal pin"},
    {"linear choice list",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nDirection = { ramp = \"linear\", points = [[0, \"Rev\"]] "
     "}\n",
     8, "deck.Direction", "a choice jumps from point to point"},
    {"pulse shorter than a sample",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nGate = { pulses = [1.0], width_ms = 0.001 }\n", 8,
     "deck.Gate", "width_ms = 0.001 is shorter than a sample at 22050 Hz"},
    {"unknown module in a connection",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n[[module]]\nname = \"eq\"\nlibrary = \"bandstack\"\n"
     "Input = \"dek.Output L\"\n",
     11, "eq.Input", "no module \"dek\" in the patch"},
    {"unknown output in a connection",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n[[module]]\nname = \"eq\"\nlibrary = \"bandstack\"\n"
     "Input = \"deck.Output X\"\n",
     11, "eq.Input", "module \"deck\" has no output \"Output X\"; its outputs are \"Output L\""},
    {"cycle",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nPitch = \"b.Output\"\n[[module]]\nname = \"a\"\n"
     "library = \"bandstack\"\nInput = \"deck.Output L\"\n[[module]]\nname = \"b\"\nlibrary = \"bandstack\"\n"
     "Input = \"a.Output\"\n",
     12, "a.Input", "the connections form a cycle: deck -> a -> b -> deck"},
    {"unknown library", "[[module]]\nname = \"deck\"\nlibrary = \"tapedek\"\n", 7, "deck.library",
     "no module library tapedek."},
    {"module without a name", "[[module]]\nlibrary = \"tapedeck\"\n", 5, "module[0]", "every [[module]] needs a name"},
    {"two modules of one name",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n", 8,
     "deck", "a second module with this name"},
    {"syntax", "[[module]]\nname = \"deck\nlibrary = \"tapedeck\"\n", 6, "syntax", ""},
    {"points and outputs in one list",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nPitch = [\"deck.Output L\", [0, 5]]\n", 8, "deck.Pitch",
     "a list holds either [seconds, value] points (an automation) or \"module.pin\" outputs (a sum), not both"},
    {"a sum of unknown outputs",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n[[module]]\nname = \"eq\"\nlibrary = \"bandstack\"\n"
     "Input = [\"deck.Output L\", \"deck.Output X\"]\n",
     11, "eq.Input", "module \"deck\" has no output \"Output X\""},
    {"a sum's gains one short",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nPitch = { sum = [\"deck.Output L\", \"deck.Output R\"], "
     "gain_db = [-6] }\n",
     8, "deck.Pitch", "gain_db is a list of one gain in dB per term of the sum, 2 here"},
    {"a sum on a choice pin",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nRepeat = [\"deck.Output L\"]\n", 8, "deck.Repeat",
     "a choice pin takes one of Off, On, not a sum of outputs"},
    {"a unit where the pin takes volts only",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nGate = \"10 dB\"\n", 8, "deck.Gate",
     "\"10 dB\" has a unit; this pin takes volts only"},
    {"the wrong unit", "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nPitch = [[0, \"100 Hz\"]]\n", 8,
     "deck.Pitch", "\"100 Hz\" is in the wrong unit: this pin takes volts or a value in st"},
    {"a text that is no value", "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nPitch = \"7 semitones\"\n", 8,
     "deck.Pitch", "a signal pin takes volts, an automation list or another module's output as \"module.pin\", and this "
     "one st as in \"+7 st\""},
    {"a repeat count alone",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nPitch = { points = [[0, 5]], repeat_count = 3 }\n", 8,
     "deck.Pitch", "repeat_count counts the passes of repeat_every = <seconds>; give both"},
    {"a point beyond repeat_every",
     "[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\nPitch = { points = [[0, 5], [1, 6]], repeat_every = 1 }\n", 8,
     "deck.Pitch", "the list's last point, at 1 s, lies beyond repeat_every = 1"},
};

// Builds the whole patch by putting the shared header before the row's body. A line added to or
// taken from the header moves the expected line of every row.
std::string patchText(const BadPatch& bad)
{
    std::string  body = bad.body;
    // The search is case-sensitive, so the pin name "Wave File in" and the file name "no-such.wav"
    // are not mistaken for the placeholder. Only the first match is replaced, and a body without
    // one stays as it is.
    const size_t wav = body.find("WAV");
    if (wav != std::string::npos)
        body.replace(wav, 3, testing::demoLoopPath());
    return header + body;
}

// Runs every row through loading and binding and compares the start of the error text. Only an
// Error is caught: an exception of another type leaves the loop and fails the test without trying
// the remaining rows.
TEST(PatchErrors, EachFaultIsOneLineNamingFileLineAndKey)
{
    for (const BadPatch& bad : badPatches) {
        // All rows share the same expectations below, so the row's name in the trace is what tells
        // which patch failed.
        SCOPED_TRACE(bad.name);
        const std::string path = testing::writePatch("bad", patchText(bad));
        try {
            // Both steps stand inside the try because a fault may surface in either: text that
            // does not parse while loading, an unknown pin only once the module's pins are known.
            bindPatch(loadPatchFile(path), ModuleSearchPath({MODULE_DIR}));
            // Reached only when nothing was thrown. It records a failure without leaving the test,
            // so the rows after it still run.
            ADD_FAILURE() << "the patch was accepted";
        } catch (const Error& e) {
            const std::string message = e.what();
            // For the first row this gives the path followed by ":8: deck.Pich: no input pin ...",
            // the path being exactly the one handed to loadPatchFile.
            std::string       start = path + ":" + std::to_string(bad.line) + ": " + bad.key + ": " + bad.message;
            // A message shorter than the expected start is compared whole, so it shows up as a
            // mismatch and not as an out-of-range error.
            EXPECT_EQ(message.substr(0, start.size()), start);
            // Searches the whole message, including the part after the compared prefix.
            EXPECT_EQ(message.find('\n'), std::string::npos);
            EXPECT_EQ(exitStatus(e.kind()), exitBadInput);
        }
    }
}

// These texts are complete patches without the shared header, so their lines count from 1. Several
// have neither a module nor an output, which means the faulty key must be reported ahead of
// whatever else the patch lacks.
TEST(PatchErrors, TopLevelFaults)
{
    const struct {
        const char* text;
        // Holds the line number too, because a missing key has no line to name: the row without
        // seconds expects the path, a colon and then " seconds: ...", with a space where the
        // others have a number.
        const char* expected;  // after "<path>:"
    } cases[] = {
        {"seconds = 1\nvolume = 3\n", "2: volume: unknown key"},
        {"seconds = -1\n", "1: seconds: seconds must be more than 0"},
        {"block_size = 0.5\n", "1: block_size: the block size is a whole number"},
        {"sample_rate = 44100.5\n", "1: sample_rate: the sample rate is a whole number of Hz from 1000 to 768000"},
        {"sample_rate = \"fast\"\n", "1: sample_rate: expected a number"},
        {"[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n[output]\nchannels = [\"deck.Output L\"]\n",
         " seconds: give seconds = <length> or until_silent = true"},
        {"seconds = 1\n[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n[output]\nchannels = [\"deck\"]\n",
         "6: output.channels: \"deck\" is not \"module.pin\""},
        {"seconds = 1\n[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n[output]\nchannels = [\"deck.Gate\"]\n",
         "6: output.channels: module \"deck\" has no output \"Gate\""},
        {"seconds = 1\n[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n[output]\n"
         "channels = [\"deck.Output L\"]\nformat = \"mp3\"\n",
         "7: output.format: format is \"pcm16\", \"pcm24\" or \"float\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = testing::writePatch("bad-top", c.text);
        try {
            bindPatch(loadPatchFile(path), ModuleSearchPath({MODULE_DIR}));
            ADD_FAILURE() << "the patch was accepted";
        } catch (const Error& e) {
            // For the "volume" row this is the path followed by ":2: volume: unknown key".
            const std::string expected = path + ":" + c.expected;
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected);
        }
    }
}

// Goes through runRender, which has to turn the fault into a status itself: an Error that escaped
// it would fail this test.
TEST(PatchErrors, TheCommandExitsWithTwoAndWritesNothing)
{
    const std::string output = std::string(TEST_OUTPUT_DIR) + "/never.wav";
    // A file left by an earlier run would make the check for no output fail. The result is ignored
    // because having nothing to remove is the normal case.
    std::remove(output.c_str());
    const std::string path = testing::writePatch("bad-command", patchText(badPatches[0]));
    EXPECT_EQ(runRender(path, RenderOptions{output}, ModuleSearchPath({MODULE_DIR})), exitBadInput);
    // A stream on a file that cannot be opened is not good, which serves here as the test that the
    // file does not exist.
    EXPECT_FALSE(std::ifstream(output).good());
    EXPECT_FALSE(std::ifstream(output + ".partial").good());
}

// The library path names a file that exists but is a sound, unlike the "unknown library" row,
// where nothing is found. The two cases must stay apart: that row expects exitBadInput, this one
// ErrorKind::library and exitNoLibrary.
TEST(PatchErrors, AFileThatIsNoModuleLibraryIsALibraryFault)
{
    const std::string text =
        header + std::string("[[module]]\nname = \"deck\"\nlibrary = \"") + testing::demoLoopPath() + "\"\n";
    const std::string path = testing::writePatch("not-a-library", text);
    try {
        bindPatch(loadPatchFile(path), ModuleSearchPath({MODULE_DIR}));
        ADD_FAILURE() << "the patch was accepted";
    } catch (const Error& e) {
        const std::string start = path + ":7: deck.library: ";
        EXPECT_EQ(std::string(e.what()).substr(0, start.size()), start);
        EXPECT_EQ(e.kind(), ErrorKind::library);
    }
    // The same patch through the command, to check that the error kind also reaches the exit
    // status.
    EXPECT_EQ(
        runRender(path, RenderOptions{std::string(TEST_OUTPUT_DIR) + "/never.wav"}, ModuleSearchPath({MODULE_DIR})),
        exitNoLibrary);
}

// The patch has no fault, so the failure can only come from the output side, and the status must
// be exitFailure and not the exitBadInput of a faulty patch.
TEST(PatchErrors, AFailedWriteLeavesNoFileBehind)
{
    const std::string good = header + std::string("[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n");
    // The test never creates this folder, so the output cannot be opened for writing.
    const std::string output = std::string(TEST_OUTPUT_DIR) + "/no-such-folder/out.wav";
    EXPECT_EQ(runRender(testing::writePatch("unwritable", good), RenderOptions{output}, ModuleSearchPath({MODULE_DIR})),
              exitFailure);
    EXPECT_FALSE(std::ifstream(output + ".partial").good());
}

}  // namespace
}  // namespace modhost
