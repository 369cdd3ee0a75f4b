// A file written under a temporary name beside its target and put in place only when it is
// complete, so that a failed or interrupted command never leaves something that looks finished.
//
// The temporary name is unique, in the target's own folder (so that putting it in place is one
// rename on one volume), and the file is removed on every failure, when the object goes, and on
// SIGINT, SIGTERM and SIGHUP. Only an absent path or a regular file is ever replaced: a folder, a
// device, a pipe or a symbolic link at the target is refused and left as it is.
#pragma once

#include <string>

namespace modhost {

class PendingFile {
public:
    explicit PendingFile(const std::string& target);
    ~PendingFile();  // removes the temporary file unless committed
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Checks that the target may be replaced and creates the empty temporary file; throws Error
    // (output) with a sentence that follows the target's name when it cannot.
    void create();

    // Where to write, once created.
    const std::string& partialPath() const { return partial; }

    // Puts the temporary file in the target's place in one step; throws Error (output), with the
    // temporary file removed, when it cannot.
    void commit();

private:
    void discard();

    std::string target;
    std::string partial;
    bool        committed = false;
};

}  // namespace modhost
