// Where modhost finds a module library named by its short name ("tapedeck"), in this order: the
// folders given with --module-path, those of MODHOST_MODULE_PATH, the folder of the program
// itself (links followed), and the install folder beside it (PREFIX/lib/tapedeck-bandstack for
// PREFIX/bin/modhost).
#pragma once

#include <string>
#include <vector>

namespace modhost {

class ModuleSearchPath {
public:
    ModuleSearchPath() = default;
    explicit ModuleSearchPath(std::vector<std::string> searched) : searched(std::move(searched)) {}

    // The standard path: `commandLine` folders first, then the environment's, the program's and
    // the install folder. Each entry may itself be a list, separated as PATH is (':' or ';').
    static ModuleSearchPath standard(const std::vector<std::string>& commandLine);

    // The library file for `name`. A name with a folder or a library suffix is a path and is
    // answered as it stands; any other is looked for as NAME.so (NAME.dll on Windows) in each
    // folder in turn. Throws Error (library) naming every folder searched when none has it.
    std::string resolve(const std::string& name) const;

    const std::vector<std::string>& folders() const { return searched; }

private:
    std::vector<std::string> searched;
};

}  // namespace modhost
