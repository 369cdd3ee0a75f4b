// The WAVE reader's seed files, for targets that hand a module a file to play.
#pragma once

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

namespace fuzz {

// The paths of the *.wav files in WAVE_CORPUS_DIR, sorted, so that an input names the same file
// on every run.
inline const std::vector<std::string>& seedWaveFiles()
{
    static const std::vector<std::string> files = [] {
        std::vector<std::string> names;
        if (DIR* dir = opendir(WAVE_CORPUS_DIR)) {
            while (const dirent* entry = readdir(dir))
                if (std::strstr(entry->d_name, ".wav") != nullptr)
                    names.push_back(std::string(WAVE_CORPUS_DIR) + "/" + entry->d_name);
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }();
    return files;
}

}  // namespace fuzz
