// One equalizer instance driven the way a host drives it: made through the library's `main`, its
// seventeen pins wired to this host's buffers, told of every input's status when it opens (the
// audio input changes from sample to sample, each control once), and handed each block through
// its process entry. The equalizer reads a control pin at the start of every piece it processes
// and redesigns a band whose pins moved, so a new control value in its buffer is a change it sees
// at the next block; this host queues no event while it runs, and nothing it does there allocates.
// It stands beside modhost's Instance, which reports faults by throwing and allocates as it runs,
// because an LV2 host runs a plug-in on its audio thread, where neither may happen.
//
// Not thread-safe: one thread at a time, as the module itself requires.
#pragma once

#include "bandstack/EqualizerModule.h"
#include "host/EntryPointAbi.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace lv2 {

class EqualizerHost {
public:
    using Equalizer = bandstack::EqualizerModule;  // whose pin numbers this host uses
    static constexpr int32_t pinCount = Equalizer::pinCount;

    // Makes and opens an instance for blocks of up to `capacity` samples at `sampleRate`. Null when
    // the module makes no instance or describes other pins.
    static std::unique_ptr<EqualizerHost> open(double sampleRate, int32_t capacity);
    ~EqualizerHost();  // closes the instance
    EqualizerHost(const EqualizerHost&) = delete;
    EqualizerHost& operator=(const EqualizerHost&) = delete;

    int32_t capacity() const { return blockCapacity; }
    // A control pin's value, for every sample of the blocks from the next one on.
    void setControl(int32_t pin, float value);
    // Filters `count` samples (at most `capacity`) of `in` into `out`, which may be `in` itself.
    void process(const float* in, float* out, int32_t count);

    // The host's answer to one request; public for the callback trampoline only.
    int32_t answer(int32_t opcode);

private:
    explicit EqualizerHost(int32_t capacity);
    bool describePins();
    void tell(int32_t pin, int32_t status);

    int32_t                                  blockCapacity;
    host::entry::ModuleRecord*               record = nullptr;
    std::array<void*, pinCount>              variables{};
    std::array<std::vector<float>, pinCount> controls;
    uint32_t                                 clock = 0;
};

}  // namespace lv2
