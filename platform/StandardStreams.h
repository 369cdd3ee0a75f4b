#pragma once

namespace platform {

// Makes standard output and standard error write bytes as they are: no line-feed translation on
// Windows, so a command prints the same bytes on every platform.
void useBinaryStandardOutput();

// True when standard error goes to a terminal (where a progress bar makes sense).
bool standardErrorIsTerminal();

// True when standard output goes to a terminal, which binary data would only garble.
bool standardOutputIsTerminal();

}  // namespace platform
