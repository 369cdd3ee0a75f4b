// Runs a bound patch offline, block by block, the way the host application runs one: modules in
// dependency order, inputs filled from constants, automations and other modules' outputs, pin
// changes told as events at their own sample, sleeping modules left alone until an input changes.
#pragma once

#include "modhost/patch/PatchBinding.h"

#include <cstdint>
#include <functional>

namespace modhost {

// Takes `frames` interleaved frames of the patch's output channels. What it throws ends the render.
using BlockSink = std::function<void(const float* interleaved, int32_t frames)>;
// Told after every block how many frames are done.
using ProgressReport = std::function<void(int64_t framesDone)>;

struct RenderResult {
    int64_t frames = 0;
    bool    reachedLimit = false;  // until_silent: the limit came before silence
    // Time-stamp counts of the block loop, and of them those spent inside the modules' calls for
    // their blocks (events and processing): what is left is the host's own work.
    uint64_t cycles = 0;
    uint64_t moduleCycles = 0;
};

RenderResult render(BoundPatch& patch, const BlockSink& sink, const ProgressReport& progress = {});

}  // namespace modhost
