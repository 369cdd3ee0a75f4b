// What a careless host does: events for pins that do not exist, events and process calls before
// open, empty blocks, a sample rate of 0, no host callback at all, and requests and event kinds
// outside the tables. A module answers each with a value and keeps working; it must not crash,
// write outside its buffers or produce NaN from finite inputs.
#include "modhost/validate/Checks.h"
#include "modhost/validate/RandomFeed.h"

namespace modhost::validate {

namespace {

// Both the size announced to the module and the bound for the blocks played here, so the two
// cannot drift apart.
constexpr int32_t blockSize = 256;

InstanceOptions hostOptions()
{
    InstanceOptions options;
    options.blockSize = blockSize;
    return options;
}

// Some ordinary blocks, to show that the module still works.
void playOn(Subject& subject, RandomFeed& feed, int32_t blocks)
{
    for (int32_t i = 0; i < blocks; ++i)
        feed.block(subject, 0, 1 + feed.random().below(blockSize));
}

// Stamps the event with the subject's current sample clock. The pin is passed on unchecked, so
// that callers can name one that does not exist.
host::ModuleEvent pinEvent(const Subject& subject, uintptr_t pin, int32_t status)
{
    return host::ModuleEvent{static_cast<int32_t>(subject.sampleClock()), host::eventPinStatus, status, 1, pin};
}

// The check `name` on one opened subject: `abuse` gets it with a feed of finite inputs, then the
// subject is closed and the check reported.
template <typename Abuse>
void onOpenedSubject(CheckContext& context, const std::string& name, const InstanceOptions& options, const char* label,
                     const Abuse& abuse)
{
    Faults faults;
    // When no subject can be opened, the abuse is skipped but the check is still reported, with
    // the reason in `faults`. The subject is closed and destroyed before the report, so a fault
    // added on the way out still counts.
    if (auto subject = openSubject(context, options, label, faults)) {
        RandomFeed feed(context.validation.seedFor(name), ValueRange::finite);
        abuse(*subject, feed);
        subject->close();
    }
    context.validation.report(name, faults);
}

void pinsOutOfRange(CheckContext& context)
{
    onOpenedSubject(context, "host faults: events for pins out of range", hostOptions(), "opened",
                    [](Subject& subject, RandomFeed& feed) {
                        const auto count = static_cast<uintptr_t>(subject.pins().size());
                        // The pin count is the first index past the end: with 10 pins, 0 to 9
                        // exist and 10 does not. The last two values turn negative when narrowed
                        // to 32 signed bits, which a test against the upper bound alone would let
                        // through.
                        for (const uintptr_t pin : {count, count + 1, uintptr_t{1000}, uintptr_t{0x7FFFFFFF},
                                                    uintptr_t{0x80000000}, uintptr_t{0xFFFFFFFF}}) {
                            for (const int32_t status : {0, 1, 2})
                                subject.sendEvent(pinEvent(subject, pin, status));
                            playOn(subject, feed, 2);
                        }
                    });
}

void beforeOpen(CheckContext& context)
{
    Validation&       validation = context.validation;
    const std::string name = "host faults: events and process calls before open";
    Faults            faults;
    RandomFeed        feed(validation.seedFor(name), ValueRange::finite);
    // Both rounds share one feed and one fault list, so the second round continues the random
    // sequence and the check is reported once. Subject::create is used directly because
    // openSubject would already open the module.
    for (const bool opensLater : {true, false}) {
        auto subject =
            Subject::create(validation.library(), hostOptions(), opensLater ? "opened later" : "never opened", faults);
        if (!subject)
            continue;
        // An unopened module is not held to writing its outputs; the demand returns just before
        // open, so it covers the blocks played afterwards.
        subject->requireOutputWrites(false);
        // Every pin gets an event, with status 1 for even indices and 2 for odd ones.
        for (int32_t pin = 0; pin < static_cast<int32_t>(subject->pins().size()); ++pin)
            subject->sendEvent(pinEvent(*subject, static_cast<uintptr_t>(pin), 1 + pin % 2));
        for (const int32_t pin : subject->choiceInputs())
            subject->setEnum(pin, 1, host::pinStatusChanged);
        if (subject->waveFilePin() >= 0)
            subject->setText(subject->waveFilePin(), context.corpus.playable(), host::pinStatusChanged);
        playOn(*subject, feed, 4);
        if (opensLater) {
            subject->requireOutputWrites(true);
            subject->open();
            playOn(*subject, feed, 8);
        }
        // Reached in both rounds, so closing a module that was never opened is tried as well.
        subject->close();
    }
    validation.report(name, faults);
}

void emptyBlocks(CheckContext& context)
{
    const int32_t rounds = context.validation.scaled(20);
    onOpenedSubject(context, "host faults: process calls of 0 samples", hostOptions(), "opened",
                    [rounds](Subject& subject, RandomFeed& feed) {
                        for (int32_t i = 0; i < rounds; ++i) {
                            // Fresh inputs fill the whole block before the empty calls, so the pin
                            // buffers hold finite values at whichever offset is passed.
                            feed.inputs(subject, 0, blockSize);
                            // The offsets are 0, 128 and 256. The last is one past the final
                            // sample and is within bounds only because the count is 0.
                            for (const int32_t offset : {0, blockSize / 2, blockSize})
                                subject.process(offset, 0);
                            playOn(subject, feed, 1);
                        }
                    });
}

// Settings no host should make, each played on as usual.
void unusualSettings(CheckContext& context)
{
    struct Case {
        std::string     name;
        const char*     label;  // the subject's
        InstanceOptions options;
    };
    // Each variant starts from the ordinary options and changes one setting, so a fault points to
    // that setting. At rate 0, a quotient such as frequency / rate becomes infinite.
    InstanceOptions rateZero = hostOptions();
    rateZero.sampleRate = 0.0f;
    InstanceOptions noCallback = hostOptions();
    noCallback.withCallback = false;

    const int32_t blocks = context.validation.scaled(40);
    for (const Case& unusual : {Case{"host faults: sample rate 0", "rate 0", rateZero},
                                Case{"host faults: a null host callback", "no callback", noCallback}})
        onOpenedSubject(context, unusual.name, unusual.options, unusual.label,
                        [blocks](Subject& subject, RandomFeed& feed) { playOn(subject, feed, blocks); });
}

void outsideTheTables(CheckContext& context)
{
    onOpenedSubject(
        context, "host faults: opcodes and event kinds outside the tables", hostOptions(), "opened",
        [](Subject& subject, RandomFeed& feed) {
            // The range ends, -1 and the largest and smallest 32-bit values, stand beside numbers
            // in between. A block follows each request, so damage shows up close to the opcode
            // that caused it.
            for (const int32_t opcode : {-1, 10, 11, 15, 23, 99, 0x7FFFFFFF, static_cast<int32_t>(0x80000000)}) {
                subject.dispatch(opcode, 3, 7, 1.0f);
                playOn(subject, feed, 1);
            }
            for (const int32_t kind : {1, 2, 4, 7, 20, 99, -1}) {
                // A normal status event for pin 0 in everything but its kind, so the kind is the
                // one thing the module has to turn down.
                host::ModuleEvent event = pinEvent(subject, 0, 2);
                event.kind = kind;
                subject.sendEvent(event);
                playOn(subject, feed, 1);
            }
        });
}

}  // namespace

void checkHostFaults(CheckContext& context)
{
    // Each check makes its own subjects and files its own report, so a module that fails one still
    // goes through the others.
    pinsOutOfRange(context);
    beforeOpen(context);
    emptyBlocks(context);
    unusualSettings(context);
    outsideTheTables(context);
    context.validation.note(
        "host faults: blocks larger than the announced block size are not sent: the pin buffers hold only the "
        "announced size, so the module would be made to write past the host's own buffers, which no host does");
}

}  // namespace modhost::validate
