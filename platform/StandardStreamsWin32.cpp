/*
 * Switches the C runtime's output streams to binary and asks it whether they are terminals.
 */
#include "platform/StandardStreams.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace platform {

void useBinaryStandardOutput()
{
    // Text still buffered goes out under the old mode first.
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool standardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

bool standardOutputIsTerminal()
{
    return _isatty(_fileno(stdout)) != 0;
}

}  // namespace platform
