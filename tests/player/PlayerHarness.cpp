/*
 * Drives a player instance block by block: the constructor brings it to a running state, then the
 * run overload taking a function writes the input buffers, processes and collects the outputs. The
 * overload for constant inputs goes through it too. The instance persists between calls, so
 * successive runs continue the same playback.
 */
#include "PlayerHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace playertest {

const modhost::ModuleLibrary& tapedeckLibrary()
{
    static modhost::ModuleLibrary library;
    static bool                   loaded = false;
    // The flag is set only after load returns, so a load that throws is tried again on the next
    // call.
    if (!loaded) {
        library.load(modhost::moduleLibraryPath("tapedeck", MODULE_DIR));
        loaded = true;
    }
    return library;
}

Player::Player(const modhost::ModuleLibrary& library, bool repeat, modhost::InstanceOptions options)
    : blockSize(options.blockSize)
{
    instance = modhost::validate::ProbedInstance::create(library, options);
    instance->open();
    set(Pin::pinRepeat, repeat ? 1 : 0);
    instance->announce(Pin::pinGate, 2);
}

std::vector<Outputs> Player::run(int32_t count, const std::function<Inputs(int32_t)>& inputs, int32_t block)
{
    if (block <= 0)
        block = blockSize;
    std::vector<Outputs> outputs;
    outputs.reserve(static_cast<size_t>(count));
    for (int32_t done = 0; done < count;) {
        // The last block takes what is left: 1000 samples in blocks of 512 run as 512, then 488.
        const int32_t n = std::min(block, count - done);
        for (int32_t i = 0; i < n; ++i) {
            // Called once per sample in rising order, and for the whole block before process, so
            // the function cannot react to outputs of the same block.
            const Inputs in = inputs(done + i);
            instance->buffer(Pin::pinGate)[i] = in.gate;
            instance->buffer(Pin::pinRewind)[i] = in.rewind;
            instance->buffer(Pin::pinFilePos)[i] = in.filePos;
            instance->buffer(Pin::pinStartAdj)[i] = in.startAdj;
            instance->buffer(Pin::pinEndAdj)[i] = in.endAdj;
            instance->buffer(Pin::pinPitch)[i] = in.pitch;
        }
        instance->process(0, n);
        // Outputs are copied out now because the next block starts at index 0 again.
        for (int32_t i = 0; i < n; ++i)
            outputs.push_back(Outputs{instance->buffer(Pin::pinOutputL)[i], instance->buffer(Pin::pinOutputR)[i],
                                      instance->buffer(Pin::pinFilePosOut)[i],
                                      instance->buffer(Pin::pinPlayLength)[i]});
        done += n;
    }
    return outputs;
}

std::vector<Outputs> Player::run(int32_t count, const Inputs& inputs, int32_t block)
{
    return run(
        count, [&](int32_t) { return inputs; }, block);
}

std::vector<float> lefts(const std::vector<Outputs>& outputs)
{
    std::vector<float> values;
    for (const Outputs& o : outputs)
        values.push_back(o.left);
    return values;
}

}  // namespace playertest
