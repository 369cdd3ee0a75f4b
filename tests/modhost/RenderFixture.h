// Patches written by the tests and rendered in memory.
#pragma once

#include "modhost/patch/PatchBinding.h"
#include "modhost/render/Renderer.h"

#include <string>
#include <vector>

namespace modhost::testing {

// The demo sample: 16-bit stereo at 22050 Hz with a loop.
std::string demoLoopPath();

// Writes `text` as <name>.toml in the test's output folder; answers its path.
std::string writePatch(const std::string& name, const std::string& text);

struct Rendered {
    BoundPatch         patch;
    RenderResult       result;
    std::vector<float> samples;  // interleaved
    size_t             channels = 0;

    float  at(size_t frame, size_t channel) const { return samples[frame * channels + channel]; }
    size_t frames() const { return channels ? samples.size() / channels : 0; }
};

// Loads, binds and renders a patch text; a patch error passes through.
Rendered renderPatch(const std::string& name, const std::string& text);

}  // namespace modhost::testing
