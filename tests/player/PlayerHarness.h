// A player instance driven the way the host drives it: opened with its Gate reported as running,
// fed with input values per sample, its four outputs collected.
#pragma once

#include "modhost/lib/ModuleLibrary.h"
#include "modhost/validate/ProbedInstance.h"
#include "tapedeck/FilePlayerModule.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace playertest {

using Pin = tapedeck::FilePlayerModule::Pin;

// Input values of one sample, in the host's units (1.0 is 10 V).
struct Inputs {
    float gate = 1.0f;
    float rewind = 0.0f;
    float filePos = 0.0f;
    float startAdj = 0.0f;
    float endAdj = 1.0f;
    float pitch = 0.5f;  // 5 V: the recorded speed
};

struct Outputs {
    float left;
    float right;
    float filePos;
    float playLength;
};

// The tapedeck library from MODULE_DIR, loaded once.
const modhost::ModuleLibrary& tapedeckLibrary();

class Player {
public:
    // Makes and opens an instance and reports its Gate as running, so that the per-sample
    // routines are selected. Repeat defaults to Off here; `repeat` sets it.
    explicit Player(const modhost::ModuleLibrary& library = tapedeckLibrary(), bool repeat = false,
                    modhost::InstanceOptions options = {});

    modhost::validate::ProbedInstance& host() { return *instance; }
    // A new file name or setting arrives as a single change (status 1).
    void load(const std::string& path) { instance->setText(Pin::pinWaveFile, path, 1); }
    void set(int32_t pin, int16_t value) { instance->setEnum(pin, value, 1); }

    // Runs `count` samples in blocks of at most `block` samples (0: the instance's block size);
    // `inputs` gives the inputs of sample k, counted from the start of this call.
    std::vector<Outputs> run(int32_t count, const std::function<Inputs(int32_t)>& inputs, int32_t block = 0);
    std::vector<Outputs> run(int32_t count, const Inputs& inputs = {}, int32_t block = 0);

private:
    std::unique_ptr<modhost::validate::ProbedInstance> instance;
    int32_t                                            blockSize;
};

// The left outputs only.
std::vector<float> lefts(const std::vector<Outputs>& outputs);

}  // namespace playertest
