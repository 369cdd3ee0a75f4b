/*
 * Drives two instances of the module in step: an operation goes to both twins, and then one shared
 * inspection checks each twin's guard regions, pending host requests and record, adding what it
 * finds to the faults. Samples are written straight into the pin buffers, without an inspection.
 * Processing also fills the outputs with a marker beforehand and afterwards uses it to tell
 * written samples from untouched ones, then compares the twins bit by bit.
 */
#include "modhost/validate/Subject.h"

#include "host/PinDescription.h"
#include "modhost/lib/Error.h"
#include "modhost/validate/RequestRules.h"

#include <cmath>
#include <cstring>

namespace modhost::validate {

namespace {

// Fills every output buffer before a process call; a module never computes this payload.
constexpr uint32_t unwrittenPattern = 0x7FC0DEAD;

// Comparing bits rather than floats matters because the marker is a NaN, which is unequal even to
// itself under ==, while 0 and -0 would pass as equal.
uint32_t bitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float unwritten()
{
    float value;
    std::memcpy(&value, &unwrittenPattern, sizeof value);
    return value;
}

}  // namespace

Subject::Subject(const InstanceOptions& options, const std::string& label, Faults& faults)
    : options(options), label(label), faults(faults)
{
}

std::unique_ptr<Subject> Subject::create(const ModuleLibrary& library, const InstanceOptions& options,
                                         const std::string& label, Faults& faults)
{
    std::unique_ptr<Subject> subject(new Subject(options, label, faults));
    try {
        // The twin and its record watch share an index, which afterCall relies on. The snapshot is
        // taken right after creation, before any further call can change the record.
        for (int32_t i = 0; i < 2; ++i) {
            subject->twins.push_back(ProbedInstance::create(library, options));
            subject->records.emplace_back(library.generation(), subject->twins.back()->moduleRecord());
        }
    } catch (const Error& e) {
        // If either twin cannot be made, the fault is recorded and the caller gets null; a first
        // twin already made goes away with the subject.
        faults.add(label + ": " + e.what());
        return nullptr;
    }
    for (const PinInfo& pin : subject->pins()) {
        if (pin.direction == host::pinInput && pin.datatype == host::datatypeSignal)
            subject->inputPins.push_back(pin.index);
        if (pin.direction == host::pinOutput && pin.datatype == host::datatypeSignal)
            subject->outputPins.push_back(pin.index);
        if (pin.direction == host::pinInput && pin.datatype == host::datatypeEnum)
            subject->choicePins.push_back(pin.index);
    }
    // Requests the module made while being created are judged and cleared here, so they are not
    // blamed on the next call.
    subject->afterCall("creation");
    return subject;
}

int32_t Subject::waveFilePin() const
{
    for (const PinInfo& pin : pins())
        if (pin.direction == host::pinInput && pin.datatype == host::datatypeText && pin.extraText == "wav")
            return pin.index;
    return -1;
}

void Subject::open()
{
    for (auto& twin : twins)
        twin->open();
    afterCall("open");
}

void Subject::close()
{
    for (auto& twin : twins)
        twin->close();
    afterCall("close");
}

int32_t Subject::dispatch(int32_t opcode, int32_t index, int32_t value, float opt, void* ptr)
{
    // Both twins get the same ptr, one after the other; only their return values are compared.
    const int32_t result = twins[0]->dispatch(opcode, index, value, ptr, opt);
    if (twins[1]->dispatch(opcode, index, value, ptr, opt) != result)
        faults.add(label + ": the two instances answered opcode " + std::to_string(opcode) + " differently");
    afterCall("opcode %", opcode);
    return result;
}

void Subject::setSample(int32_t pin, int32_t i, float value)
{
    // No module call happens here, so there is no inspection and the call count in fault texts
    // does not move.
    for (auto& twin : twins)
        twin->buffer(pin)[i] = value;
}

void Subject::setEnum(int32_t pin, int16_t index, int32_t status)
{
    for (auto& twin : twins)
        twin->setEnum(pin, index, status);
    afterCall("choice % on pin %", index, pin);
}

void Subject::setText(int32_t pin, const std::string& text, int32_t status)
{
    for (auto& twin : twins)
        twin->setText(pin, text, status);
    afterCall("text on pin %", pin);
}

void Subject::announce(int32_t pin, int32_t status)
{
    for (auto& twin : twins)
        twin->announce(pin, status);
    afterCall("status % for pin %", status, pin);
}

void Subject::announceAt(int32_t pin, int32_t status, int32_t value, uint32_t time)
{
    for (auto& twin : twins)
        twin->announceAt(pin, status, value, time);
    afterCall("event at % for pin %", time, pin);
}

void Subject::sendEvent(const host::ModuleEvent& event)
{
    for (auto& twin : twins)
        twin->sendEvent(event);
    afterCall("event of kind % for %", event.kind, static_cast<int64_t>(event.extra));
}

void Subject::process(int32_t offset, int32_t count)
{
    // The whole buffer is marked, not just the block, so that stray writes show: with a block size
    // of 256, process(10, 20) must leave samples 0 to 9 and 30 to 255 untouched.
    for (auto& twin : twins)
        for (const int32_t pin : outputPins)
            for (int32_t i = 0; i < options.blockSize; ++i)
                twin->buffer(pin)[i] = unwritten();
    for (auto& twin : twins)
        twin->process(offset, count);
    afterCall("process(%, %)", offset, count);
    checkOutputs(offset, count);
}

bool Subject::inputsFiniteIn(int32_t offset, int32_t count) const
{
    for (const int32_t pin : signalInputs())
        for (int32_t i = offset; i < offset + count; ++i)
            if (!std::isfinite(twins[0]->buffer(pin)[i]))
                return false;
    return true;
}

// Fills the first two % signs of the last call's text with its arguments, so "process(%, %)" with
// 0 and 64 reads "process(0, 64)". It runs only inside the callables given to addDescribed.
std::string Subject::where() const
{
    std::string call;
    int32_t     argument = 0;
    for (const char* c = lastCall; *c; ++c)
        call += *c == '%' && argument < 2 ? std::to_string(lastArguments[argument++]) : std::string(1, *c);
    return label + ", call " + std::to_string(callCount) + " (" + call + ")";
}

// Keeps the pointer to the text, not a copy, so `call` must outlive later fault reports; the
// callers here pass literals.
void Subject::afterCall(const char* call, int64_t first, int64_t second)
{
    ++callCount;
    lastCall = call;
    lastArguments[0] = first;
    lastArguments[1] = second;
    for (size_t which = 0; which < twins.size(); ++which) {
        ProbedInstance& twin = *twins[which];
        if (!twin.guardsIntact())
            faults.addDescribed([&] { return where() + ": a guard region around a pin buffer was overwritten"; });
        for (const HostRequest& request : twin.requests()) {
            const std::string fault = requestFault(request, twin.pins());
            if (!fault.empty())
                faults.addDescribed([&] { return where() + ": " + fault; });
        }
        // Cleared after judging, so each request is reported once, under the call that brought it.
        twin.clearRequests();
        const std::string changed = twin.alive() ? records[which].fault() : "";
        if (!changed.empty())
            faults.addDescribed([&] { return where() + ": " + changed; });
    }
}

void Subject::checkOutputs(int32_t offset, int32_t count)
{
    if (!alive())
        return;
    // With a count of 0 the block is empty, so every sample lies outside it and any write is a
    // fault.
    const int32_t begin = count > 0 ? offset : 0;
    const int32_t end = count > 0 ? offset + count : 0;
    // Once a NaN or infinity has gone in, this stays false for later blocks too, because a module
    // may carry it on in its state.
    inputsFinite = inputsFinite && inputsFiniteIn(begin, end - begin);
    for (const int32_t pin : signalOutputs()) {
        const float* a = twins[0]->buffer(pin);
        const float* b = twins[1]->buffer(pin);
        const auto   output = [pin] { return "output pin " + std::to_string(pin); };
        // The first fault ends the scan of this pin, so one call reports at most one fault per
        // output pin. The first three tests look at the first twin only; a lapse of the second
        // alone shows up as a difference.
        for (int32_t i = 0; i < options.blockSize; ++i) {
            const bool inBlock = i >= begin && i < end;
            const bool written = bitsOf(a[i]) != unwrittenPattern;
            if (!inBlock && written) {
                faults.addDescribed([&] {
                    return where() + ": " + output() + " written at sample " + std::to_string(i) +
                           ", outside the block";
                });
                break;
            }
            if (inBlock && !written && outputWritesRequired) {
                faults.addDescribed(
                    [&] { return where() + ": " + output() + " left unwritten at sample " + std::to_string(i); });
                break;
            }
            // The test for `written` is needed because the marker itself is not finite and would
            // be reported here.
            if (inBlock && written && inputsFinite && !std::isfinite(a[i])) {
                faults.addDescribed([&] {
                    return where() + ": " + output() + " is " + std::to_string(a[i]) + " at sample " +
                           std::to_string(i) + " while every input has been finite";
                });
                break;
            }
            // Covers samples outside the block and ones left unwritten as well: there both twins
            // must still hold the marker.
            if (bitsOf(a[i]) != bitsOf(b[i])) {
                faults.addDescribed([&] {
                    return where() + ": " + output() + " differs between two instances fed alike at sample " +
                           std::to_string(i);
                });
                break;
            }
        }
    }
}

}  // namespace modhost::validate
