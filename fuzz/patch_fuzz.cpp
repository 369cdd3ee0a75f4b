// Feeds arbitrary text to the patch reader as a patch file's contents, and binds what it reads
// with the real module libraries, as `modhost render` does before its first block: libraries
// loaded, instances made, every setting checked against the module's pins. A fault of the patch
// is a patch error; anything else that escapes, and every sanitizer report, is a finding.
#include "modhost/lib/Error.h"
#include "modhost/lib/ModuleSearchPath.h"
#include "modhost/patch/PatchBinding.h"
#include "modhost/patch/PatchFile.h"

#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

namespace {

// Each binding loads and unloads its libraries; held open here as well, they stay mapped, and so
// do the coverage counters the fuzzer reads after every run.
bool holdModulesLoaded()
{
    for (const char* name : {"/tapedeck.so", "/bandstack.so"})
        if (dlopen((std::string(MODULES_DIR) + name).c_str(), RTLD_NOW) == nullptr)
            std::abort();
    return true;
}

// The TOML library reaches a point it marks unreachable (undefined behaviour in a release build)
// when it asks whether a code point of U+00A1 to U+0499, U+2C5E to U+3057 or U+FB26 to U+FEFE
// is whitespace, as it does for one where a key or value may start. Such inputs are kept out
// until the reader refuses them itself (fuzz/findings-to-fix/patches/).
bool breaksWhitespaceTable(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<unsigned char>(text[at])); };
        uint32_t   point = 0;
        if ((byte(i) & 0xE0) == 0xC0)
            point = (byte(i) & 0x1F) << 6 | (byte(i + 1) & 0x3F);
        else if ((byte(i) & 0xF0) == 0xE0 && i + 2 < text.size())
            point = (byte(i) & 0x0F) << 12 | (byte(i + 1) & 0x3F) << 6 | (byte(i + 2) & 0x3F);
        if ((point >= 0xA1 && point <= 0x499) || (point >= 0x2C5E && point <= 0x3057 && point != 0x3000) ||
            (point >= 0xFB26 && point <= 0xFEFE))
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Named as if it lay among the examples, so that their WAVE files are found by relative name.
    static const std::string               patchPath = std::string(EXAMPLES_DIR) + "/fuzz.toml";
    static const modhost::ModuleSearchPath modules({MODULES_DIR});
    static const bool                      held = holdModulesLoaded();
    (void)held;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (breaksWhitespaceTable(text))
        return 0;
    try {
        const modhost::Patch patch = modhost::parsePatch(text, patchPath);
        modhost::bindPatch(patch, modules);
    } catch (const modhost::Error&) {
    }
    return 0;
}
