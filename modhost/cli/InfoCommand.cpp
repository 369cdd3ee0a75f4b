/*
 * Loads one module library, reads its description and prints it as a text report or as a bare
 * Markdown table. Both forms take their cells from the same helpers, which turn a pin's raw
 * datatype, default and extra text into words, so a change there shows in both. The command is
 * registered first and runs later from the parser's callback, once the options are filled in.
 * Loading and describing come before any printing, so a failure there leaves standard output
 * empty.
 */
#include "modhost/cli/InfoCommand.h"

#include "host/PinDescription.h"
#include "modhost/cli/App.h"
#include "modhost/lib/ModuleDescription.h"
#include "modhost/lib/ModuleSearchPath.h"
#include "modhost/lib/SplitList.h"
#include "modhost/modules/PinRoles.h"
#include "modhost/modules/PinUnits.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace modhost {

namespace {

// Filled by the parser through references to these fields, so the object has to outlive the
// registration that binds them.
struct InfoOptions {
    std::string              library;
    bool                     about = false;
    std::string              format = "text";
    std::vector<std::string> modulePath;
};

const char* datatypeName(int32_t datatype)
{
    switch (datatype) {
    case host::datatypeEnum:
        return "choice";
    case host::datatypeText:
        return "text";
    case host::datatypeBoolean:
        return "boolean";
    case host::datatypeSignal:
        return "signal";
    case host::datatypeWord:
    case host::datatypeWord8:
        return "word";
    default:
        return "other";
    }
}

// A choice pin's default is an index into its list; the reader wants the choice.
std::string defaultOf(const PinInfo& pin)
{
    // A pin without a default gives an empty cell, not a lone " V".
    if (pin.defaultText.empty())
        return "";
    if (pin.datatype == host::datatypeSignal)
        return pin.defaultText + " V";
    if (pin.datatype == host::datatypeEnum) {
        const std::vector<std::string> choices = splitList(pin.extraText);
        char*                          end = nullptr;
        const long                     index = std::strtol(pin.defaultText.c_str(), &end, 10);
        // The index is used only if the whole text is a number inside the list. With the choices
        // Off, On and Auto, "2" becomes "Auto", while "7" or "2x" is shown unchanged.
        if (*end == '\0' && index >= 0 && static_cast<size_t>(index) < choices.size())
            return choices[index];
    }
    return pin.defaultText;
}

// The choices of a choice pin, the file type of a file pin, and the knob range the host shows for
// a signal pin that gives four numbers (the first two are the range's ends).
std::string choicesOf(const PinInfo& pin)
{
    if (pin.extraText.empty())
        return "";
    const std::vector<std::string> items = splitList(pin.extraText);
    if (pin.datatype == host::datatypeEnum) {
        std::string text;
        for (const std::string& item : items)
            text += (text.empty() ? "" : ", ") + item;
        return text;
    }
    if (pin.datatype == host::datatypeText && (pin.flags & host::pinFlagFileName))
        return "." + pin.extraText + " file";
    if (pin.datatype == host::datatypeSignal && items.size() == 4) {
        const double a = std::strtod(items[0].c_str(), nullptr);
        const double b = std::strtod(items[1].c_str(), nullptr);
        // The ends may come in either order: items that begin 10 and 0 print as "0 V to 10 V". The
        // numbers serve only for the comparison; the module's own spelling is printed.
        return (a < b ? items[0] : items[1]) + " V to " + (a < b ? items[1] : items[0]) + " V";
    }
    return pin.extraText;
}

std::string markdownCell(const std::string& text)
{
    std::string cell;
    // A bare vertical bar would end the table cell early and shift the columns after it, so it is
    // escaped with a backslash.
    for (char c : text)
        cell += c == '|' ? std::string("\\|") : std::string(1, c);
    return cell;
}

// A pin's role and, where a patch may give it a value in a unit, the unit's formula.
std::string roleOf(const ModuleDescription& module, const PinInfo& pin)
{
    const char*   role = findPinRole(module.id.c_str(), pin.index, pin.name.c_str());
    // Only inputs can be given a value by a patch, so an output counts as plain volts and gets no
    // formula.
    const PinUnit unit = pin.direction == host::pinInput ? pinUnit(module.id, pin.name) : PinUnit::volts;
    std::string   text = role ? role : "";
    if (unit != PinUnit::volts)
        text += std::string(text.empty() ? "" : " ") + "In a patch also " + unitFormula(unit) + ".";
    return text;
}

// The pin table alone, so that a guide can embed it as it stands.
void printMarkdown(const ModuleDescription& module)
{
    std::printf("| Pin | Name | Direction | Kind | Default | Choices or range | What it does |\n");
    std::printf("|---:|---|---|---|---|---|---|\n");
    for (const PinInfo& pin : module.pins) {
        std::printf("| %d | %s | %s | %s | %s | %s | %s |\n", pin.index, markdownCell(pin.name).c_str(),
                    pin.direction == host::pinOutput ? "out" : "in", datatypeName(pin.datatype),
                    markdownCell(defaultOf(pin)).c_str(), markdownCell(choicesOf(pin)).c_str(),
                    markdownCell(roleOf(module, pin)).c_str());
    }
}

// One line of the text table, without trailing blanks.
void printRow(const std::string& index, const std::string& name, const std::string& direction, const std::string& kind,
              const std::string& defaultText, const std::string& choices, const std::string& flags)
{
    char line[512];
    // The widths are minimums: a longer name is printed whole and pushes the rest of its row to
    // the right. The buffer's size is the only limit, and snprintf cuts the row there.
    std::snprintf(line, sizeof line, "%3s  %-17s %-4s %-7s %-8s %-18s %s", index.c_str(), name.c_str(),
                  direction.c_str(), kind.c_str(), defaultText.c_str(), choices.c_str(), flags.c_str());
    std::string text = line;
    // For a row of blanks alone the search returns npos, and adding 1 wraps it to 0, so the whole
    // text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    std::printf("%s\n", text.c_str());
}

int runInfo(const InfoOptions& options)
{
    // Declared outside the try block because the report still asks the library for its generation
    // after the description has been read.
    ModuleLibrary     library;
    ModuleDescription module;
    try {
        library.load(ModuleSearchPath::standard(options.modulePath).resolve(options.library));
        module = describeModule(library);
    } catch (const Error& e) {
        return fatal(e);
    }

    // Returns before the identity lines, so that redirected output holds the table and nothing
    // else.
    if (options.format == "markdown") {
        printMarkdown(module);
        return exitOk;
    }
    std::printf("Module:     %s\n", module.name.c_str());
    std::printf("Identifier: %s\n", module.id.c_str());
    std::printf("Interface:  %s\n", library.generation() == Generation::factoryExport
                                        ? "factory exports (getModuleProperties, makeModule)"
                                        : "entry point (main)");
    // A revision of 0 prints no line.
    if (module.revision)
        std::printf("Revision:   %d\n", module.revision);
    if (options.about)
        std::printf("\n%s\n", module.about.c_str());

    std::printf("\n");
    printRow("Pin", "Name", "Dir", "Kind", "Default", "Choices or range", "Flags");
    for (const PinInfo& pin : module.pins) {
        char flags[16] = "";
        // A pin without flags leaves the column empty, which printRow then trims. Eight hex digits
        // with their prefix and terminator take 11 characters, so a 32-bit value fits the buffer.
        if (pin.flags)
            std::snprintf(flags, sizeof flags, "0x%04x", static_cast<unsigned>(pin.flags));
        printRow(std::to_string(pin.index), pin.name, pin.direction == host::pinOutput ? "out" : "in",
                 datatypeName(pin.datatype), defaultOf(pin), choicesOf(pin), flags);
    }
    // What each pin does, with the formula of the unit a patch may give it in, where it has one.
    bool heading = false;
    for (const PinInfo& pin : module.pins) {
        const std::string role = roleOf(module, pin);
        if (role.empty())
            continue;
        // The heading waits for the first pin that has something to say; a module whose pins have
        // no roles or unit formulas gets no empty section.
        if (!heading)
            std::printf("\nWhat each pin does:\n");
        heading = true;
        std::printf("%3d  %s: %s\n", pin.index, pin.name.c_str(), role.c_str());
    }
    return exitOk;
}

}  // namespace

void addInfoCommand(CLI::App& cli, App& app)
{
    // Shared ownership keeps the options alive after this function returns: the parser writes into
    // them later, and the callback's copy of the pointer holds them until then.
    auto      options = std::make_shared<InfoOptions>();
    CLI::App* info = cli.add_subcommand("info", "Describe a module library: its identity and its pins");
    info->footer(
        "Examples:\n  modhost info tapedeck --about\n"
        "  modhost info bandstack --format markdown > pins.md\n"
        "  modhost info ./my-module.so");
    info->add_option("library", options->library, "tapedeck, bandstack or the path of a module library")->required();
    info->add_flag("--about", options->about, "Also print the module's about text");
    // The membership check refuses any other word during parsing, which is why runInfo tests for
    // "markdown" alone and treats the rest as text. The default shown in the help is read from the
    // field's current value.
    info->add_option("--format", options->format,
                     "text: identity and pins for reading; markdown: the pin table alone, with what each "
                     "pin does, as the user guides show it")
        ->check(CLI::IsMember({"text", "markdown"}))
        ->capture_default_str();
    addModulePathOption(*info, options->modulePath);
    // The status goes out through `app`, held by reference, so that object must still exist when
    // the parser runs the callback.
    info->callback([options, &app] { app.status = runInfo(*options); });
}

}  // namespace modhost
