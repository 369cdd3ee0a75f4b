// What the plug-in tells of a file the player is given, in the words modhost uses: the module
// itself tells nobody when a file fails, it only plays silence. The file system says whether the
// name leads to a readable file, the player's own WAVE reader why it refuses one, and an instance
// of the player whether the file has the two frames it needs to play.
#pragma once

#include <string>

namespace lv2 {

struct FileReport {
    std::string refusal;  // why the file plays as silence, in words that follow its name; empty when it plays
    std::string note;     // what to know of a file that plays: the aliasing of a rate above the session's
};

FileReport checkFile(const std::string& path, double sampleRate);

}  // namespace lv2
