/*
 * Ties a partial file to an object's lifetime: leaving scope without a successful commit() deletes
 * it.
 */
#include "modhost/render/PendingFile.h"

#include "modhost/lib/Error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace modhost {

PendingFile::PendingFile(const std::string& target_) : target(target_), partial(target_ + ".partial") {}

PendingFile::~PendingFile()
{
    if (!committed)
        std::remove(partial.c_str());
}

void PendingFile::commit()
{
    // Windows does not rename over an existing file.
    std::remove(target.c_str());
    if (std::rename(partial.c_str(), target.c_str()) != 0)
        throw Error(ErrorKind::output, "cannot move " + partial + " to " + target + ": " + std::strerror(errno));
    // Set only after the rename succeeds; when it throws, the destructor still removes the partial
    // file.
    committed = true;
}

}  // namespace modhost
