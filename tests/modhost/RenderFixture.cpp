/*
 * Turns patch text into samples in memory: the text is written to a file, loaded, bound to the
 * built modules and rendered, with each block appended to one buffer.
 */
#include "RenderFixture.h"

#include "modhost/patch/PatchFile.h"

#include <fstream>

namespace modhost::testing {

std::string demoLoopPath()
{
    return std::string(EXAMPLES_DIR) + "/demo-loop.wav";
}

std::string writePatch(const std::string& name, const std::string& text)
{
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/" + name + ".toml";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

Rendered renderPatch(const std::string& name, const std::string& text)
{
    Rendered r;
    r.patch = bindPatch(loadPatchFile(writePatch(name, text)), ModuleSearchPath({MODULE_DIR}));
    // Set before rendering, because the callback sizes each block by it.
    r.channels = r.patch.channels.size();
    r.result = render(r.patch, [&](const float* samples, int32_t frames) {
        r.samples.insert(r.samples.end(), samples, samples + static_cast<size_t>(frames) * r.channels);
    });
    return r;
}

}  // namespace modhost::testing
