/*
 * Answers the terminal questions with isatty; POSIX streams translate no line feeds, so binary
 * output needs nothing.
 */
#include "platform/StandardStreams.h"

#include <unistd.h>

namespace platform {

void useBinaryStandardOutput() {}

bool standardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

bool standardOutputIsTerminal()
{
    return isatty(STDOUT_FILENO) != 0;
}

}  // namespace platform
