// A file written under a temporary name and put in place only when it is complete, so that a
// failed or interrupted command never leaves something that looks finished.
#pragma once

#include <string>

namespace modhost {

class PendingFile {
public:
    explicit PendingFile(const std::string& target);
    ~PendingFile();  // removes the partial file unless committed
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Where to write: the target's name with ".partial" appended.
    const std::string& partialPath() const { return partial; }

    // Replaces the target with the partial file; throws Error (output) when it cannot.
    void commit();

private:
    std::string target;
    std::string partial;
    bool        committed = false;
};

}  // namespace modhost
