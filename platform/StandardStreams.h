#pragma once

namespace platform {

// Makes standard output write bytes as they are: no line-feed translation on Windows, so a
// command prints the same bytes on every platform.
void useBinaryStandardOutput();

}  // namespace platform
