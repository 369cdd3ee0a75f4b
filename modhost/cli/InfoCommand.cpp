#include "modhost/cli/InfoCommand.h"

#include "host/PinDescription.h"
#include "modhost/cli/App.h"
#include "modhost/lib/ModuleDescription.h"

#include <cstdio>
#include <memory>
#include <string>

namespace modhost {

namespace {

struct InfoOptions {
    std::string library;
    bool        about = false;
};

const char* datatypeName(int32_t datatype)
{
    switch (datatype) {
    case host::datatypeEnum: return "choice";
    case host::datatypeText: return "text";
    case host::datatypeBoolean: return "boolean";
    case host::datatypeSignal: return "signal";
    case host::datatypeWord:
    case host::datatypeWord8: return "word";
    default: return "other";
    }
}

int runInfo(const InfoOptions& options)
{
    ModuleLibrary library;
    std::string error;
    if (!library.load(options.library, error))
        return fatal(exitNoLibrary, "%s", error.c_str());
    ModuleDescription module;
    if (!describeModule(library, module, error))
        return fatal(exitNoLibrary, "%s", error.c_str());

    std::printf("Module:     %s\n", module.name.c_str());
    std::printf("Identifier: %s\n", module.id.c_str());
    std::printf("Interface:  %s\n", library.generation() == Generation::factoryExport
                                        ? "factory exports (getModuleProperties, makeModule)"
                                        : "entry point (main)");
    if (module.revision)
        std::printf("Revision:   %d\n", module.revision);
    if (options.about)
        std::printf("\n%s\n", module.about.c_str());

    std::printf("\n%3s  %-17s %-6s %-7s %-7s %-18s %s\n", "Pin", "Name", "Dir", "Kind", "Default",
                "Choices/range", "Flags");
    for (const PinInfo& pin : module.pins) {
        char flags[16] = "";
        if (pin.flags)
            std::snprintf(flags, sizeof flags, "0x%04x", static_cast<unsigned>(pin.flags));
        std::printf("%3d  %-17s %-6s %-7s %-7s %-18s %s\n", pin.index, pin.name.c_str(),
                    pin.direction == host::pinOutput ? "out" : "in", datatypeName(pin.datatype),
                    pin.defaultText.c_str(), pin.extraText.c_str(), flags);
    }
    return exitOk;
}

}  // namespace

void addInfoCommand(CLI::App& app, int& status)
{
    auto options = std::make_shared<InfoOptions>();
    CLI::App* info = app.add_subcommand("info", "Describe a module library: its identity and its pins");
    info->footer("Example:\n  modhost info build/linux/bin/tapedeck.so --about");
    info->add_option("library", options->library, "Path of the module library (.so or .dll)")->required();
    info->add_flag("--about", options->about, "Also print the module's about text");
    info->callback([options, &status] { status = runInfo(*options); });
}

}  // namespace modhost
