// Drives both module libraries through their real exports with a program of host calls decoded
// from the fuzzer's bytes: dispatcher requests in and outside the tables, events, pin values,
// statuses, choices and process calls, and for the player WAVE files to play, written from the
// bytes or taken from the seed corpus. Two instances are fed alike (the validator's Subject), so
// after every call the guard regions around the pin buffers, the outputs of the block (written,
// finite while the inputs are, the same in both), the records and the module's requests are
// checked. Any fault ends the run with the faults printed.
#include "FuzzInput.h"
#include "ScratchFile.h"
#include "SeedWaveFiles.h"
#include "host/EntryPointAbi.h"
#include "host/FactoryExportAbi.h"
#include "modhost/validate/Subject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using fuzz::FuzzInput;
using modhost::Generation;
using modhost::ModuleLibrary;
using modhost::validate::Faults;
using modhost::validate::Subject;

// Index 0 holds the equalizer and index 1 the player. Both libraries are loaded on the first call,
// whichever one is asked for, and the same objects serve each later input in this process.
const ModuleLibrary& library(bool player)
{
    static ModuleLibrary libraries[2];
    // The initialiser of a function-local static runs once, so it serves as the load-once step. It
    // is declared after the array because it fills it.
    static bool          loaded = [] {
        libraries[0].load(EQUALIZER_LIBRARY);
        libraries[1].load(PLAYER_LIBRARY);
        return true;
    }();
    (void)loaded;
    return libraries[player ? 1 : 0];
}

// Two files, so that a program can change the file a player is reading.
const std::string& scratchWave(int32_t which)
{
    // Both paths are made on first use and kept for the life of the process, so later inputs
    // overwrite the same two files. The index must be 0 or 1; playFile() masks a byte to get it.
    static const std::string paths[2] = {fuzz::makeScratchFile("module_exports_fuzz"),
                                         fuzz::makeScratchFile("module_exports_fuzz")};
    return paths[which];
}

// run() calls this after each step, so the faults printed belong to the step that just ran.
// Aborting is what makes the fuzzer count the input as a crash and keep it.
void failOn(const Faults& faults)
{
    if (faults.empty())
        return;
    std::fprintf(stderr, "module fault: %s\n", faults.summary().c_str());
    std::abort();
}

// A record the module fills, between guard bytes the module must leave alone.
template <class Record>
struct GuardedAnswer {
    static constexpr uint8_t guardByte = 0xA5;
    uint8_t                  before[64];
    Record                   record;
    uint8_t                  after[64];

    GuardedAnswer()
    {
        // The order matters: the guard byte goes over the whole object first, then the record
        // alone is cleared. Swapped, the module would be handed a record full of 0xA5 bytes, and
        // text fields it left unset would look like wild pointers. Record must be a plain type
        // that may be filled bytewise.
        std::memset(this, guardByte, sizeof *this);
        std::memset(&record, 0, sizeof record);
    }
    bool intact() const
    {
        // One loop covers both guards because they have the same size; change one and this must be
        // split.
        for (size_t i = 0; i < sizeof before; ++i)
            if (before[i] != guardByte || after[i] != guardByte)
                return false;
        return true;
    }
};

// A null pointer counts as no text and passes. The longest text accepted is 65535 characters.
bool terminated(const char* text)
{
    return text == nullptr || std::strlen(text) < 65536;
}

// Signed zeros, values around 1, and extremes. 1e-40f is below the smallest normal float, so it is
// a denormal; 1e30f is finite, but its square overflows a float. NaN and infinity are not listed
// here and can reach an input only through the raw bits in fillInput().
const float awkwardValues[] = {0.0f,   -0.0f,  1.0f,    -1.0f, 0.5f, 2.0f,    -2.0f,   1e30f,
                               -1e30f, 1e-40f, -1e-40f, 1e-3f, 0.1f, 0.9999f, 1.0001f, 100.0f};

// Holds one subject at a time and turns input bytes into calls on it. The input and the fault list
// are kept by reference, so both must outlive the program.
class Program {
public:
    Program(FuzzInput& input, Faults& faults) : input(input), faults(faults) {}

    void run()
    {
        // The lowest bit of the first byte picks the module for the whole run; subjects made later
        // in the run are of the same module.
        player = input.byte() & 1;
        makeSubject();
        // The run ends when the bytes are used up, or after 4000 steps so that one large input
        // cannot run for too long.
        for (int32_t step = 0; step < 4000 && !input.empty(); ++step) {
            call();
            failOn(faults);
        }
        if (subject)
            subject->close();
        // Closing calls into the module too and can add faults after the last check in the loop.
        failOn(faults);
    }

private:
    void makeSubject()
    {
        const int32_t            blockSizes[] = {64, 1, 7, 256, 1024, 4099};
        const float              rates[] = {44100.0f, 48000.0f, 96000.0f, 8000.0f, 192000.0f, 1.0f, 0.0f, 22050.0f};
        modhost::InstanceOptions options;
        options.blockSize = input.pick(blockSizes);
        options.sampleRate = input.pick(rates);
        // Just one byte value in 256 leaves the callback out, so nearly all runs exercise the
        // module's requests to the host.
        options.withCallback = input.byte() != 0xFF;
        // The clock may start at any 32-bit value, also just below the wrap to 0, so that time
        // arithmetic in the modules is tried across it.
        options.startClock = input.u32();
        // The assignment below destroys the old subject only after create() has returned, so the
        // old one is closed first, before its successor is made.
        if (subject)
            subject->close();
        subject = Subject::create(library(player), options, player ? "player" : "equalizer", faults);
        if (!subject)
            failOn(faults);
        // Output is not demanded from a subject that has not been opened; the open step in call()
        // turns the demand on.
        subject->requireOutputWrites(false);
    }

    // A byte of 0 to 255 becomes a pin of -4 to 251, which gives negative numbers and numbers past
    // a small pin table as well as real pins.
    int32_t anyPin() { return static_cast<int32_t>(input.byte()) - 4; }
    // The host's statuses only: the equalizer passes on the largest status of its inputs as it is.
    int32_t status() { return static_cast<int32_t>(input.below(3)); }

    void call()
    {
        // When the subject is no longer alive, the step goes into making a new one, with fresh
        // options from the input, and no other call is made in it.
        if (!subject->alive()) {
            makeSubject();
            return;
        }
        // Processing has three of the thirteen cases, so that blocks are run often between the
        // other calls.
        switch (input.below(13)) {
        case 0:
            subject->open();
            subject->requireOutputWrites(true);
            break;
        case 1:
        case 2:
        case 3: {
            const int32_t block = subject->blockSize();
            const int32_t offset = input.below(static_cast<uint32_t>(block) + 1);
            // Offset plus count stays within the block. With a block of 64 and an offset of 60, a
            // zero byte gives the remaining 4 samples and any other byte leads to a count of 0 to
            // 4. An offset equal to the block size gives an empty call.
            const int32_t count =
                input.byte() == 0 ? block - offset : input.below(static_cast<uint32_t>(block - offset) + 1);
            subject->process(offset, count);
            break;
        }
        case 4:
            fillInput();
            break;
        case 5: {
            const std::vector<int32_t>& choices = subject->choiceInputs();
            if (!choices.empty())
                subject->setEnum(choices[input.below(choices.size())], static_cast<int16_t>(input.u16()), status());
            break;
        }
        case 6:
            subject->announce(anyPin(), status());
            break;
        case 7:
            // The time is the clock plus a signed 16-bit distance, from 32768 samples before it to
            // 32767 after. The value 0xFFFF becomes -1, then 0xFFFFFFFF, and the unsigned sum
            // wraps to the clock minus one.
            subject->announceAt(anyPin(), status(), static_cast<int32_t>(input.u32()),
                                subject->sampleClock() + static_cast<uint32_t>(static_cast<int16_t>(input.u16())));
            break;
        case 8:
            sendEvent();
            break;
        case 9:
            dispatch();
            break;
        case 10:
            playFile();
            break;
        case 11:
            askExports();
            break;
        case 12:
            subject->close();
            break;
        }
    }

    void fillInput()
    {
        const std::vector<int32_t>& inputs = subject->signalInputs();
        if (inputs.empty())
            return;
        const int32_t pin = inputs[input.below(inputs.size())];
        const int32_t block = subject->blockSize();
        switch (input.below(3)) {
        case 0: {  // one value over the block
            const float value = input.pick(awkwardValues);
            for (int32_t i = 0; i < block; ++i)
                subject->setSample(pin, i, value);
            break;
        }
        case 1:  // a value per sample, repeated when the bytes run out
            // The factor runs from 1.0 to 1.75 in steps of an eighth and starts again each seven
            // samples, so the block still varies when the same value is picked throughout.
            for (int32_t i = 0; i < block; ++i)
                subject->setSample(pin, i, input.pick(awkwardValues) * (1.0f + static_cast<float>(i % 7) / 8.0f));
            break;
        case 2:  // one sample, any bits
            subject->setSample(pin, input.below(static_cast<uint32_t>(block)), input.bits());
            break;
        }
    }

    void sendEvent()
    {
        // The call kinds carry an address the module scheduled itself: a host never makes one up.
        const int32_t     kinds[] = {host::eventPinStatus, host::eventData, 1, 4, 20, 99, -1};
        host::ModuleEvent event{};
        event.time =
            static_cast<int32_t>(subject->sampleClock() + static_cast<uint32_t>(static_cast<int16_t>(input.u16())));
        event.kind = input.pick(kinds);
        // A pin status event is held to the host's statuses, as in status(); the other kinds take
        // any word.
        event.value1 = event.kind == host::eventPinStatus ? status() : static_cast<int32_t>(input.u32());
        event.value2 = static_cast<int32_t>(input.u32());
        // The pin number is sign-extended, so a negative pin arrives as a very large unsigned
        // value.
        event.extra = static_cast<uintptr_t>(anyPin());
        subject->sendEvent(event);
    }

    // The requests both generations answer, by each one's numbers.
    struct SharedOpcodes {
        // dispatch() fills these by position and all are int32_t, so a changed order here would
        // compile and send the wrong requests.
        int32_t setSampleRate, setBlockSize, getPinProperties, resume;
    };

    void dispatch()
    {
        using FactoryOpcode = host::factory::DispatcherOpcode;
        using EntryOpcode = host::entry::DispatcherOpcode;
        // Generic, because the two generations have separate enum types.
        const auto number = [](auto opcode) { return static_cast<int32_t>(opcode); };
        const auto opcodes =
            player ? SharedOpcodes{number(FactoryOpcode::setSampleRate), number(FactoryOpcode::setBlockSize),
                                   number(FactoryOpcode::getPinProperties), number(FactoryOpcode::resume)}
                   : SharedOpcodes{number(EntryOpcode::setSampleRate), number(EntryOpcode::setBlockSize),
                                   number(EntryOpcode::getPinProperties), number(EntryOpcode::resume)};
        const float   rates[] = {44100.0f, 48000.0f, 0.0f, -44100.0f, 1e-30f, 1e30f, NAN, INFINITY, 1.0f, 384000.0f};
        const int32_t sizes[] = {0, 1, 64, 1024, -1, 1 << 20, INT32_MAX, INT32_MIN};
        // Read before the choice, so these four bytes are consumed even by requests that have no
        // use for an index.
        const int32_t index = static_cast<int32_t>(input.u32());
        switch (input.below(7)) {
        case 0:
            subject->dispatch(opcodes.setSampleRate, 0, 0, input.pick(rates));
            return;
        case 1:
            subject->dispatch(opcodes.setBlockSize, 0, input.pick(sizes));
            return;
        case 2:
            describePin(opcodes.getPinProperties);
            return;
        case 3:
            subject->dispatch(opcodes.resume, index);
            return;
        case 4:
            if (player) {
                subject->dispatch(number(FactoryOpcode::miscRequest), index, static_cast<int32_t>(input.u32()));
            } else {
                GuardedAnswer<host::ModuleProperties> answer;
                subject->dispatch(number(EntryOpcode::getModuleInfo), index, 0, 0.0f, &answer.record);
                checkProperties(answer);
            }
            return;
        case 5:
            if (player) {
                // No record is passed with this request; only the opcode and an arbitrary index go
                // out.
                subject->dispatch(number(FactoryOpcode::getProcessRoutineInfo), index);
            } else {
                // The queries pass their pointer on to the module: a host hands a word to write.
                GuardedAnswer<int32_t> answer;
                const EntryOpcode      query = input.byte() & 1 ? EntryOpcode::queryOpcode4 : EntryOpcode::queryOpcode5;
                subject->dispatch(number(query), index, 0, 0.0f, &answer.record);
                if (!answer.intact())
                    fault("a query wrote outside its answer");
            }
            return;
        default:
            subject->dispatch(outsideOpcode(), index, static_cast<int32_t>(input.u32()), input.bits());
            return;
        }
    }

    // An opcode in neither generation's table, so that no pointer is passed on.
    int32_t outsideOpcode()
    {
        const int32_t opcodes[] = {10, 11, 14, 15, 23, 99, -1, 0x7FFFFFFF, INT32_MIN};
        return input.pick(opcodes);
    }

    void describePin(int32_t opcode)
    {
        GuardedAnswer<host::PinDescription> answer;
        const int32_t                       found = subject->dispatch(opcode, anyPin(), 0, 0.0f, &answer.record);
        if (!answer.intact())
            fault("a pin description was written outside its record");
        // The texts are checked only when the module says it found the pin. The record starts
        // zeroed, so a text the module left alone passes.
        if (found != 0 && (!terminated(answer.record.name) || !terminated(answer.record.defaultText) ||
                           !terminated(answer.record.extraText)))
            fault("a pin description has an unterminated text");
    }

    void checkProperties(const GuardedAnswer<host::ModuleProperties>& answer)
    {
        if (!answer.intact())
            fault("the module's properties were written outside their record");
        if (!terminated(answer.record.id) || !terminated(answer.record.name) || !terminated(answer.record.about))
            fault("the module's properties have an unterminated text");
    }

    // The library's own exports, with any index and selector.
    void askExports()
    {
        const ModuleLibrary& lib = library(player);
        // Half of the byte values ask for index 0, the one index getModuleProperties must accept;
        // a random 32-bit word would hardly ever hit it.
        const int32_t        index = input.byte() & 1 ? 0 : static_cast<int32_t>(input.u32());
        if (lib.generation() != Generation::factoryExport) {
            // This record is made directly, outside the subject, so it has to be closed here. The
            // dispatcher is called only once the magic has matched, since otherwise the function
            // pointer cannot be relied on.
            host::entry::ModuleRecord* record = lib.entryMain(nullptr);
            if (record == nullptr || record->magic != host::entry::moduleRecordMagic)
                fault("main made no valid record");
            else
                record->dispatcher(record, static_cast<int32_t>(host::entry::DispatcherOpcode::close), 0, 0, nullptr,
                                   0.0f);
            return;
        }
        GuardedAnswer<host::ModuleProperties> answer;
        const int32_t                         named = lib.getModuleProperties(index, &answer.record);
        checkProperties(answer);
        // Exactly one module is expected: the answer must be 1 for index 0 and 0 for any other
        // index, so an answer of 1 for index 5 is a fault.
        if (named != (index == 0 ? 1 : 0))
            fault("getModuleProperties answered " + std::to_string(named) + " for index " + std::to_string(index));
        const int32_t                hostValue = static_cast<int32_t>(input.u32());
        host::factory::ModuleRecord* record =
            lib.makeModule(index, static_cast<int32_t>(input.u32()), nullptr, hostValue);
        // Making no record is an accepted answer, and then there is nothing to close.
        if (record == nullptr)
            return;
        if (record->magic != host::factory::moduleRecordMagic || record->hostValue != hostValue)
            fault("makeModule made an invalid record");
        // The raw dispatcher takes the pointer before the float, the reverse of the order in
        // Subject's dispatch().
        record->dispatcher(record, static_cast<int32_t>(host::factory::DispatcherOpcode::close), 0, 0, nullptr, 0.0f);
    }

    void playFile()
    {
        // A negative pin means the module has no pin for a wave file; the step then ends without
        // reading more input.
        const int32_t filePin = subject->waveFilePin();
        if (filePin < 0)
            return;
        std::string                     name;
        const std::vector<std::string>& corpus = fuzz::seedWaveFiles();
        switch (input.below(4)) {
        case 0:
        case 1: {
            const std::string&         path = scratchWave(input.byte() & 1);
            const std::vector<uint8_t> bytes = input.block(8192);
            // The file is written before its name is sent, so the module finds the new bytes when
            // it opens it. The path may be the one already playing, which changes that file under
            // the reader.
            fuzz::writeScratchFile(path, bytes.data(), bytes.size());
            name = path;
            break;
        }
        case 2:
            if (!corpus.empty())
                name = corpus[input.below(corpus.size())];
            break;
        case 3:
            name = input.text(300);  // no file, a folder, or a name too long
            break;
        }
        subject->setText(filePin, name, status());
    }

    // Only records the fault; the step runs on to its end and failOn() in run() then stops the
    // process.
    void fault(const std::string& text) { faults.add(std::string(player ? "player" : "equalizer") + ": " + text); }

    FuzzInput&               input;
    Faults&                  faults;
    bool                     player = false;
    std::unique_ptr<Subject> subject;
};

}  // namespace

// The input, fault list and program are new for each call, while the loaded libraries and scratch
// files carry over from one input to the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    Faults    faults;
    Program(input, faults).run();
    return 0;
}
