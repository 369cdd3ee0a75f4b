// Interrupts from outside: SIGINT, SIGTERM, SIGHUP and a closed pipe (SIGPIPE), and on Windows the
// console's Ctrl+C, Ctrl+Break and closing. A command that is writing files names them here, so that an interrupt
// never leaves a half-written file behind.
#pragma once

#include <string>

namespace platform {

// From now on an interrupt removes `path`, until keepOnInterrupt names it again; up to four files
// at a time. Where an open file can be removed (POSIX) the process then ends at once, as the
// interrupt would have ended it; elsewhere (Windows) the interrupt only marks itself pending, and
// the command, which asks interruptPending between blocks, removes its files itself and ends.
void removeOnInterrupt(const std::string& path);
void keepOnInterrupt(const std::string& path);

bool interruptPending();

// The line a SIGINT that removes a file prints on standard error as it ends the process at once
// (POSIX); on Windows, where the command ends itself, the command tells it. Up to 4096 bytes.
void sayOnInterrupt(const std::string& line);

}  // namespace platform
