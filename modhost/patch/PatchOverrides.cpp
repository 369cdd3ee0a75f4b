/*
 * Writes command-line settings into a parsed patch table. Each assignment is split at its first
 * equals sign, its value is read into a small table of its own, and the node is moved from there
 * to the root, the output table or the module of that name. Settings apply in the order given, so
 * a later one replaces an earlier one for the same key, and a bad one throws with the earlier ones
 * already in the table.
 */
#include "modhost/patch/PatchOverrides.h"

#include "modhost/patch/PatchError.h"
#include "modhost/patch/QuotedText.h"

#include <cstdio>

namespace modhost {

namespace {

// `text` as a TOML basic string.
std::string quotedToml(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// The value as TOML reads it, else the text as it stands; either way a node whose source names
// the override.
toml::table valueOf(const std::string& text)
{
    // 6 reads as a number at the first try; 100 Hz fails there and reads as a string once quoted.
    for (const std::string& value : {text, quotedToml(text)}) {
        try {
            toml::table parsed = toml::parse("value = " + value, std::string(overrideSource));
            // Text holding a line break could parse as several keys; it is then tried again as one
            // string.
            if (parsed.size() == 1)
                return parsed;
        } catch (const toml::parse_error&) {
        }
    }
    // Reached when even the quoted form does not parse, as with bytes that are not UTF-8.
    toml::table plain;
    plain.insert("value", text);
    return plain;
}

toml::table* moduleNamed(toml::table& root, const std::string& name)
{
    toml::array* modules = root["module"].as_array();
    if (!modules)
        return nullptr;
    for (toml::node& module : *modules)
        if (toml::table* table = module.as_table())
            if (const auto* n = table->get_as<std::string>("name"); n && n->get() == name)
                return table;
    return nullptr;
}

void applyOverride(toml::table& root, const std::string& assignment, const std::string& path)
{
    const size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0)
        throw patchError(path, overrideLine, assignment, "an override is KEY=VALUE, such as seconds=30 or deck.Pitch=6");
    const std::string key = assignment.substr(0, equals);
    toml::table       value = valueOf(assignment.substr(equals + 1));
    toml::node&       node = *value.get("value");
    const size_t      dot = key.find('.');
    if (dot == std::string::npos) {
        root.insert_or_assign(key, std::move(node));
        return;
    }
    // The first dot splits the key: deck.Mid.Gain sets the single key Mid.Gain in deck.
    const std::string owner = key.substr(0, dot), name = key.substr(dot + 1);
    toml::table*      table = owner == "output" ? root["output"].as_table() : moduleNamed(root, owner);
    if (!table)
        throw patchError(path, overrideLine, key,
                         owner == "output" ? std::string("the patch has no [output] to set this in")
                                           : "no module " + quoted(owner) + " in the patch");
    if (name == "name")
        throw patchError(path, overrideLine, key, "a module's name is not overridden; it names the module to set");
    table->insert_or_assign(name, std::move(node));
}

}  // namespace

void applyOverrides(toml::table& root, const std::vector<std::string>& overrides, const std::string& path)
{
    for (const std::string& assignment : overrides)
        applyOverride(root, assignment, path);
}

}  // namespace modhost
