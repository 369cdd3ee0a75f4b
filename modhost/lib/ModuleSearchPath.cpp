#include "modhost/lib/ModuleSearchPath.h"

#include "modhost/lib/Error.h"
#include "modhost/lib/ModuleLibrary.h"
#include "modhost/lib/NearestName.h"
#include "platform/ExecutablePath.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
    if (!program.empty()) {
        const std::filesystem::path folder = std::filesystem::path(program).parent_path();
        folders.push_back(folder.string());
        folders.push_back((folder / MODHOST_INSTALLED_MODULES).lexically_normal().string());
    }
    return ModuleSearchPath(std::move(folders));
}

std::string ModuleSearchPath::resolve(const std::string& name) const
{
    if (namesLibraryFile(name))
        return name;
    std::string list;
    for (const std::string& folder : searched) {
        const std::string path = moduleLibraryPath(name, folder);
        if (std::ifstream(path, std::ios::binary))
            return path;
        list += (list.empty() ? "" : ", ") + folder;
    }
    throw Error(ErrorKind::library,
                "no module library " + libraryFileName(name) + " in the module path (" +
                    (list.empty() ? std::string("no folders") : list) +
                    "); name its folder with --module-path or MODHOST_MODULE_PATH, or give the library's path" +
                    didYouMean(name, {"tapedeck", "bandstack"}));
}

}  // namespace modhost
