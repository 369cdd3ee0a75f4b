// The WAVE files the validator plays: good and malformed files it writes itself into a scratch
// folder, the files of a folder the user names, and files it changes while a module reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace modhost::validate {

// What a written WAVE file holds and what its header claims.
struct WaveLayout {
    int32_t  channels = 2;
    int32_t  bits = 16;
    int32_t  sampleRate = 44100;
    int32_t  frames = 0;
    int32_t  formatTag = 1;        // 1 PCM; 0xFFFE extensible
    int32_t  blockAlignDelta = 0;  // added to the true block align
    int64_t  dataSizeClaim = -1;   // the data chunk's size field; -1: the true size
    int64_t  riffSizeClaim = -1;   // the RIFF size field; -1: the true size
    bool     withLoop = false;     // a smpl chunk after the data
    int32_t  loopStart = 0;
    int32_t  loopEnd = 0;
    uint32_t loopCountClaim = 1;    // the smpl chunk's loop count field
    bool     oddJunkChunk = false;  // an odd-sized chunk without its pad byte before fmt
};

std::vector<uint8_t> waveBytes(const WaveLayout& layout);

struct CorpusFile {
    std::string path;
    std::string label;
};

class WaveCorpus {
public:
    // Makes the scratch folder (a fresh one under the system's temporary folder) and writes the
    // built-in files into it; `userFolder`, when not empty, adds its *.wav files.
    WaveCorpus(const std::string& userFolder, uint64_t seed);
    // Removes the scratch folder; the modules must have closed their files by then.
    ~WaveCorpus();
    WaveCorpus(const WaveCorpus&) = delete;
    WaveCorpus& operator=(const WaveCorpus&) = delete;

    // A stereo 16-bit file of several seconds with a loop: what a module plays in most checks.
    const std::string&             playable() const { return playableFile; }
    const std::vector<CorpusFile>& good() const { return goodFiles; }
    const std::vector<CorpusFile>& malformed() const { return malformedFiles; }
    // Every regular file of the user's folder and of the folders in it, named from the folder.
    const std::vector<CorpusFile>& folderFiles() const { return userFiles; }
    const std::string&             folder() const { return userFolder; }
    // Why the folder's files could not be listed, or that it holds none; empty when it holds some.
    const std::string& folderError() const { return userFolderError; }

    // A name in the scratch folder that no file has.
    std::string missing() const;
    // A path in the scratch folder for a file a check writes itself.
    std::string scratchPath(const std::string& name) const;
    bool        ready() const { return !scratch.empty(); }
    // Removes every file of the scratch folder and answers those that could not be removed. On
    // Windows a file that is still open cannot be removed: the module never shares deletion.
    std::vector<std::string> removeScratchFiles();

private:
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes);

    std::string             scratch;
    std::string             playableFile;
    std::vector<CorpusFile> goodFiles;
    std::vector<CorpusFile> malformedFiles;
    std::string             userFolder;
    std::string             userFolderError;
    std::vector<CorpusFile> userFiles;
};

// Writes `bytes` as the whole file at `path` (truncating it); false when that fails.
bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace modhost::validate
