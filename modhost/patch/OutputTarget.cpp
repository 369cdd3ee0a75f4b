/*
 * Compares the identity of an existing output file with the patch file, the module libraries and
 * the files named by file-name pins, and throws at the first match. It works on a bound patch,
 * whose libraries are loaded and whose feeds hold resolved file names.
 */
#include "modhost/patch/OutputTarget.h"

#include "host/PinDescription.h"
#include "modhost/patch/PatchError.h"
#include "platform/FileSystem.h"

namespace modhost {

void checkOutputIsNoInput(const std::string& target, const std::string& patchPath, const BoundPatch& patch)
{
    platform::FileIdentity output;
    if (!platform::fileIdentity(target, output))
        return;  // nothing there yet: no input can be it
    const auto is = [&](const std::string& path) {
        platform::FileIdentity input;
        // An input whose identity cannot be had counts as different.
        return platform::fileIdentity(path, input) && input == output;
    };
    const std::string words = "the output " + target + " is ";
    if (is(patchPath))
        throw patchError(patchPath, 0, "output", words + "this patch file; writing it would destroy the patch");
    for (const BoundModule& module : patch.modules) {
        if (is(module.library->path()))
            throw patchError(patchPath, 0, module.name + ".library", words + "this module's library");
        for (const PinFeed& feed : module.feeds) {
            const PinInfo& pin = module.instance->pins()[static_cast<size_t>(feed.pin)];
            // Binding stored an absolute path in feed.text for these pins; other text names no
            // file.
            if (feed.kind == PinFeed::Kind::text && (pin.flags & host::pinFlagFileName) && is(feed.text))
                throw patchError(patchPath, feed.line, module.name + "." + pin.name,
                                 words + "the file this pin reads; writing it would destroy it");
        }
    }
}

}  // namespace modhost
