/*
 * create() checks the target and its folder and makes the temporary file, the caller fills it, and
 * commit() checks the target again before the rename. The name in `partial` doubles as state:
 * while it is set, there is a file to remove.
 */
#include "modhost/output/PendingFile.h"

#include "modhost/lib/Error.h"
#include "modhost/output/FilePaths.h"
#include "platform/FileSystem.h"
#include "platform/Interrupt.h"

namespace modhost {

PendingFile::PendingFile(const std::string& target) : target(target) {}

PendingFile::~PendingFile()
{
    if (!committed)
        discard();
}

void PendingFile::discard()
{
    // Empty until create() succeeds and again after a discard(), so the destructor does nothing
    // more after a failed commit().
    if (partial.empty())
        return;
    platform::keepOnInterrupt(partial);
    platform::removeFile(partial);
    partial.clear();
}

void PendingFile::create()
{
    const platform::FileFault fault = platform::replaceFault(target);
    if (fault)
        throw Error(ErrorKind::output, fault.words + "; only a regular file is replaced");
    const std::string         folder = folderOf(target);
    const platform::FileFault folderFault = platform::regularFileFault(folder);
    // A folder counts as a fault here, so its kind is compared; no fault at all means a regular
    // file stands where the folder should be.
    if (folderFault.kind != platform::FileFault::Kind::folder)
        throw Error(ErrorKind::output, "the folder " + folder + " " + (folderFault ? folderFault.words : "is a file"));
    // Hidden where the system hides dot files; the process number and a count keep it unique.
    const size_t      slash = target.find_last_of("/\\");
    // For "out/take.wav" the stem is "out/.take.wav."; without a slash it is ".take.wav.".
    const std::string stem = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." +
                             target.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    std::string why;
    partial = platform::createUniqueFile(stem, ".partial", why);
    if (partial.empty())
        throw Error(ErrorKind::output, "cannot create a file in " + folder + ": " + why);
    platform::removeOnInterrupt(partial);
}

void PendingFile::commit()
{
    // Whatever appeared at the target while the file was written is checked again.
    const platform::FileFault fault = platform::replaceFault(target);
    std::string               why;
    if (!fault && platform::replaceFile(partial, target, why)) {
        // Unregistered only after the rename, so an interrupt before it still removes the
        // temporary file.
        platform::keepOnInterrupt(partial);
        partial.clear();
        committed = true;
        return;
    }
    discard();
    throw Error(ErrorKind::output, fault ? fault.words + "; only a regular file is replaced"
                                         : "cannot put the finished file in place: " + why);
}

}  // namespace modhost
