// The unit every check drives: two instances of the module made alike and fed alike, so that
// their outputs must agree bit for bit, checked after every call the host makes:
// - the guard regions around every pin buffer hold their pattern,
// - a process call writes every output sample of its block and nothing outside it,
// - no output is NaN or infinite while every input has been finite since the instances were made,
// - the two instances' outputs are identical,
// - every request of the module is well-formed,
// - the module's record holds what the host may rely on.
#pragma once

#include "host/ModuleEvent.h"
#include "modhost/validate/ProbedInstance.h"
#include "modhost/validate/RecordWatch.h"
#include "modhost/validate/Validation.h"

#include <memory>
#include <string>
#include <vector>

namespace modhost::validate {

class Subject {
public:
    // Null, with the reason in `faults`, when the module makes no instance.
    static std::unique_ptr<Subject> create(const ModuleLibrary& library, const InstanceOptions& options,
                                           const std::string& label, Faults& faults);

    const std::vector<PinInfo>& pins() const { return twins[0]->pins(); }
    int32_t                     blockSize() const { return options.blockSize; }
    uint32_t                    sampleClock() const { return twins[0]->sampleClock(); }
    bool                        alive() const { return twins[0]->alive(); }

    // Pins by kind, in pin order.
    const std::vector<int32_t>& signalInputs() const { return inputPins; }
    const std::vector<int32_t>& signalOutputs() const { return outputPins; }
    const std::vector<int32_t>& choiceInputs() const { return choicePins; }
    // The first text input whose extension is "wav", or -1.
    int32_t waveFilePin() const;

    // Process calls of a module that has not been opened may leave its outputs alone.
    void requireOutputWrites(bool required) { outputWritesRequired = required; }

    void open();
    void close();
    // `ptr`, when given, is handed to each instance in turn.
    int32_t dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, float opt = 0.0f, void* ptr = nullptr);

    // Sample `i` of an input pin's buffer in both instances.
    void setSample(int32_t pin, int32_t i, float value);
    void setEnum(int32_t pin, int16_t index, int32_t status);
    void setText(int32_t pin, const std::string& text, int32_t status);
    void announce(int32_t pin, int32_t status);
    void announceAt(int32_t pin, int32_t status, int32_t value, uint32_t time);
    void sendEvent(const host::ModuleEvent& event);
    void process(int32_t offset, int32_t count);

private:
    Subject(const InstanceOptions& options, const std::string& label, Faults& faults);
    // The checks after a call; the call is described only when a fault names it.
    void        afterCall(const char* call, int64_t first = 0, int64_t second = 0);
    void        checkOutputs(int32_t offset, int32_t count);
    std::string where() const;
    bool        inputsFiniteIn(int32_t offset, int32_t count) const;

    InstanceOptions                              options;
    std::string                                  label;
    Faults&                                      faults;
    std::vector<std::unique_ptr<ProbedInstance>> twins;
    std::vector<RecordWatch>                     records;  // one per twin
    std::vector<int32_t>                         inputPins;
    std::vector<int32_t>                         outputPins;
    std::vector<int32_t>                         choicePins;
    bool                                         outputWritesRequired = true;
    bool                                         inputsFinite = true;
    int64_t                                      callCount = 0;
    const char*                                  lastCall = "";
    int64_t                                      lastArguments[2] = {0, 0};
};

}  // namespace modhost::validate
