/*
 * Turns a module's short name into the path of a library file. The folder list is built once, in
 * order of precedence: command line, environment variable, the program's own folder, then the
 * installed modules' folder relative to it. Resolving walks that list and takes the first regular
 * file, collecting what it saw on the way for the error message.
 */
#include "modhost/lib/ModuleSearchPath.h"

#include "modhost/lib/Error.h"
#include "modhost/lib/ModuleLibrary.h"
#include "modhost/lib/NearestName.h"
#include "platform/ExecutablePath.h"
#include "platform/FileSystem.h"

#include <cstdlib>
#include <filesystem>

namespace modhost {

namespace {

#if defined(_WIN32)
constexpr char listSeparator = ';';
#else
constexpr char listSeparator = ':';
#endif

void appendList(const std::string& list, std::vector<std::string>& folders)
{
    size_t start = 0;
    // The bound includes the list's end, where the last pass finds an empty entry or none. Empty
    // entries are skipped: with ':' as separator, "a::b" gives "a" and "b", and an empty list adds
    // nothing.
    while (start <= list.size()) {
        size_t end = list.find(listSeparator, start);
        if (end == std::string::npos)
            end = list.size();
        if (end > start)
            folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

ModuleSearchPath ModuleSearchPath::standard(const std::vector<std::string>& commandLine)
{
    std::vector<std::string> folders;
    for (const std::string& entry : commandLine)
        appendList(entry, folders);
    if (const char* environment = std::getenv("MODHOST_MODULE_PATH"))
        appendList(environment, folders);
    const std::string program = platform::executablePath();
    // Without a known program path both folders beside it are left out.
    if (!program.empty()) {
        const std::filesystem::path folder = std::filesystem::path(program).parent_path();
        folders.push_back(folder.string());
        // Normalising works on the text alone, so the folder need not exist.
        folders.push_back((folder / MODHOST_INSTALLED_MODULES).lexically_normal().string());
    }
    return ModuleSearchPath(std::move(folders));
}

std::string ModuleSearchPath::resolve(const std::string& name) const
{
    if (namesLibraryFile(name))
        return name;
    // Candidates are looked at, never opened: opening a named pipe would wait for a writer. What
    // is there but no regular file (a folder, a pipe) is passed over and named if nothing is found.
    std::string list;
    std::string passedOver;
    for (const std::string& folder : searched) {
        const std::string           path = moduleLibraryPath(name, folder);
        const platform::FileFault fault = platform::regularFileFault(path);
        if (!fault)
            return path;
        // Only the first such obstacle is kept, and the search goes on, so a later folder can
        // still supply the library.
        if (fault.kind != platform::FileFault::Kind::missing && passedOver.empty())
            passedOver = "; " + path + " " + fault.words;
        list += (list.empty() ? "" : ", ") + folder;
    }
    throw Error(ErrorKind::library,
                "no module library " + libraryFileName(name) + " in the module path (" +
                    (list.empty() ? std::string("no folders") : list) + ")" + passedOver +
                    "; name its folder with --module-path or MODHOST_MODULE_PATH, or give the library's path" +
                    didYouMean(name, {"tapedeck", "bandstack"}));
}

}  // namespace modhost
