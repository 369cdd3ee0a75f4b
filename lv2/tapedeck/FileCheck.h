// Whether the player can play a file, asked of the player itself: the module tells nobody when a
// file fails, it only plays silence. An instance of its own loads the file and plays its first
// sample at the file's own speed; a file the module cannot parse, or one of fewer than two frames,
// leaves its Play Length at 0.
#pragma once

#include <string>

namespace lv2 {

enum class FileVerdict {
    playable,
    missing,     // cannot be opened for reading
    unplayable,  // opens, but is no WAVE file the player plays
};

FileVerdict checkFile(const std::string& path, double sampleRate);

}  // namespace lv2
