/*
 * Passes everything to and from modhost through files that share one base name, so a second render
 * under the same name overwrites the first.
 */
#include "ModhostRender.h"

#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace lv2test {

Rendered renderWithModhost(const std::string& name, const std::string& patch)
{
    // The temporary stream closes at the end of this statement, so the patch is fully on disk
    // before modhost reads it.
    std::ofstream(name + ".toml") << patch;
    const std::string command =
        std::string(MODHOST) + " render " + name + ".toml -o " + name + ".wav > " + name + ".log 2>&1";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("modhost render failed: see " + name + ".log");

    SF_INFO        info{};
    SNDFILE* const file = sf_open((name + ".wav").c_str(), SFM_READ, &info);
    if (!file)
        throw std::runtime_error("cannot read " + name + ".wav");
    Rendered rendered;
    rendered.channels = static_cast<size_t>(info.channels);
    rendered.samples.resize(static_cast<size_t>(info.frames) * rendered.channels);
    // Counts in frames, not samples: 100 stereo frames fill 200 floats.
    sf_readf_float(file, rendered.samples.data(), info.frames);
    sf_close(file);
    return rendered;
}

// A float times 10 is exact in double, and so is its division by 10 back to the float.
std::string voltsOf(float pin)
{
    char text[32];
    // Seventeen significant digits bring any double back unchanged from text; 0.5f gives "5".
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(pin) * 10.0);
    return text;
}

}  // namespace lv2test
