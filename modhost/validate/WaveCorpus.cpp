/*
 * Builds a set of WAVE files in a temporary folder and lists the files of a user's folder. The
 * constructor does nearly all the work: a layout goes through waveBytes(), which assembles header
 * and samples in memory, then through write(), which stores them under the scratch folder, and the
 * path lands in the good or the malformed list. An empty `scratch` means that no folder could be
 * made, and then every list stays empty. The destructor removes the folder, so the paths of the
 * built-in files are of use only while the object lives.
 */
#include "modhost/validate/WaveCorpus.h"

#include "modhost/output/WaveBytes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace modhost::validate {

namespace {

namespace fs = std::filesystem;

// A sweep with a little noise: every sample value differs from its neighbours.
int32_t sampleValue(int32_t frame, int32_t channel, int32_t bits)
{
    const int32_t full = bits == 24 ? (1 << 23) - 1 : (1 << 15) - 1;
    // A sawtooth from -1000 to 1000 that climbs 37 a frame in channel 0 and 48 in channel 1, so
    // that swapped channels show. Channel 0 reaches 998 at frame 54 and wraps to -966 at frame 55.
    // The 64-bit type matters below, where 1000 times the 24-bit full scale exceeds 32 bits.
    const int64_t saw = (static_cast<int64_t>(frame) * (37 + 11 * channel)) % 2001 - 1000;
    return static_cast<int32_t>(saw * full / 1000);
}

}  // namespace

// The claims in the layout change only what the size and count fields say, not which bytes follow
// them. That is how a file gets a header that contradicts its content.
std::vector<uint8_t> waveBytes(const WaveLayout& layout)
{
    using namespace wavebytes;
    const int32_t bytesPerSample = layout.bits / 8;
    const int32_t blockAlign = layout.channels * bytesPerSample;
    const Format  format{static_cast<uint16_t>(layout.formatTag), static_cast<uint16_t>(layout.channels),
                        static_cast<uint32_t>(layout.sampleRate), static_cast<uint16_t>(layout.bits),
                        blockAlign + layout.blockAlignDelta};
    const Bytes   formatChunk = layout.formatTag == formatExtensible
                                    ? chunk("fmt ", extensibleBody(format, static_cast<uint16_t>(layout.bits)))
                                    : fmt(format);

    Bytes samples;
    for (int32_t f = 0; f < layout.frames; ++f)
        for (int32_t c = 0; c < layout.channels; ++c)
            put(samples, static_cast<uint32_t>(sampleValue(f, c, layout.bits)), bytesPerSample);
    const uint32_t dataSize =
        layout.dataSizeClaim >= 0 ? static_cast<uint32_t>(layout.dataSizeClaim) : static_cast<uint32_t>(samples.size());

    // An odd-sized chunk without the pad byte that should follow it.
    const Bytes unpaddedJunk = layout.oddJunkChunk ? chunkHeader("junk", 3) + Bytes{1, 2, 3} : Bytes{};
    const Bytes loop =
        layout.withLoop
            ? chunk("smpl", samplerHeader(layout.loopCountClaim) + samplerLoop(0, layout.loopStart, layout.loopEnd))
            : Bytes{};
    const Bytes    chunks = unpaddedJunk + formatChunk + chunkDeclaring("data", dataSize, samples) + loop;
    // The RIFF size also counts the four bytes of the form type that stand before the first chunk,
    // hence the 4.
    const uint32_t riffSize = layout.riffSizeClaim >= 0 ? static_cast<uint32_t>(layout.riffSizeClaim)
                                                        : static_cast<uint32_t>(chunks.size() + 4);
    return riffHeader(riffSize) + chunks;
}

bool writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // An empty vector skips fwrite, leaving a file of zero bytes, which counts as success.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts because buffered bytes may reach the disk only here, and a full disk may show
    // only then.
    return std::fclose(file) == 0 && written;
}

WaveCorpus::WaveCorpus(const std::string& userFolder, uint64_t seed) : userFolder(userFolder)
{
    std::error_code failed;
    // The clock keeps two runs with the same seed from choosing the same folder name.
    const auto      stamp = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const fs::path  base = fs::temp_directory_path(failed);
    if (failed)
        return;
    const fs::path dir =
        base / ("modhost-validate-" + std::to_string(seed % 100000) + "-" + std::to_string(stamp % 1000000007));
    // create_directories answers false for a folder that already exists. Such a folder is refused,
    // since the destructor would delete whatever it holds.
    if (!fs::create_directories(dir, failed) || failed)
        return;
    // From here on ready() is true and the destructor has a folder to remove.
    scratch = dir.string();

    WaveLayout playable;
    playable.frames = 3 * 44100;
    playable.withLoop = true;
    playable.loopStart = 1000;
    playable.loopEnd = 30000;
    playableFile = write("playable.wav", waveBytes(playable));

    struct Named {
        const char* name;
        WaveLayout  layout;
    };
    auto layout = [](int32_t channels, int32_t bits, int32_t rate, int32_t frames) {
        WaveLayout made;
        made.channels = channels;
        made.bits = bits;
        made.sampleRate = rate;
        made.frames = frames;
        return made;
    };
    // Sizes at the edges: no frame, one, two, and 1024 beside 1025. The 1001 mono frames of 24
    // bits make 3003 bytes, a data chunk of odd size.
    std::vector<Named> good = {
        {"mono16-8000", layout(1, 16, 8000, 5000)},
        {"stereo24-96000", layout(2, 24, 96000, 7000)},
        {"mono24-192000-odd-data", layout(1, 24, 192000, 1001)},
        {"stereo16-one-frame", layout(2, 16, 44100, 1)},
        {"stereo16-no-frames", layout(2, 16, 44100, 0)},
        {"mono16-two-frames", layout(1, 16, 1, 2)},
        {"stereo16-1024-frames", layout(2, 16, 48000, 1024)},
        {"stereo16-1025-frames", layout(2, 16, 48000, 1025)},
    };
    WaveLayout loop = layout(2, 16, 22050, 4000);
    loop.withLoop = true;
    loop.loopStart = 3000;
    loop.loopEnd = 500;  // end before start
    good.push_back({"loop-reversed", loop});
    // The loop now runs from before the first frame to far past the 4000 frames there are. The
    // reversed file above is unaffected, as the list holds its own copy of the layout.
    loop.loopStart = -5;
    loop.loopEnd = 90000;  // beyond the data
    good.push_back({"loop-outside", loop});
    WaveLayout extensible = layout(2, 24, 44100, 3000);
    extensible.formatTag = 0xFFFE;
    good.push_back({"extensible24", extensible});
    WaveLayout junk = layout(1, 16, 44100, 2000);
    junk.oddJunkChunk = true;
    good.push_back({"odd-chunk-unpadded", junk});
    for (const Named& file : good)
        goodFiles.push_back({write(std::string(file.name) + ".wav", waveBytes(file.layout)), file.name});

    // A stereo 16-bit file of 3000 frames with one thing in its header wrong.
    const auto wrong = [&](auto change) {
        WaveLayout made = layout(2, 16, 44100, 3000);
        change(made);
        return made;
    };
    // Entries made with layout() have headers that match their samples but name an unusual format;
    // those made with wrong() contradict themselves. For example, data-size-past-end holds 12000
    // bytes of samples and claims 13001, and block-align-wrong says 5 where a frame takes 4.
    const std::vector<Named> bad = {
        {"data-size-huge", wrong([](WaveLayout& file) { file.dataSizeClaim = 0xFFFFFFFF; })},
        {"data-size-past-end", wrong([](WaveLayout& file) { file.dataSizeClaim = 3000 * 4 + 1001; })},
        {"riff-size-zero", wrong([](WaveLayout& file) { file.riffSizeClaim = 0; })},
        {"no-channels", layout(0, 16, 44100, 100)},
        {"three-channels", layout(3, 16, 44100, 100)},
        {"8-bit", layout(2, 8, 44100, 100)},
        {"32-bit-integer", layout(2, 32, 44100, 100)},
        {"rate-zero", layout(2, 16, 0, 3000)},
        {"block-align-wrong", wrong([](WaveLayout& file) { file.blockAlignDelta = 1; })},
        {"format-float-tag", wrong([](WaveLayout& file) { file.formatTag = 3; })},
        {"loop-count-huge", wrong([](WaveLayout& file) {
             file.withLoop = true;
             // The chunk still holds a single loop, so a reader that trusts the count would run
             // past its end.
             file.loopCountClaim = 0x7FFFFFFF;
         })},
    };
    for (const Named& file : bad)
        malformedFiles.push_back({write(std::string(file.name) + ".wav", waveBytes(file.layout)), file.name});
    // Every cut of a file's header, and cuts into its data.
    const std::vector<uint8_t> whole = waveBytes(layout(2, 24, 44100, 2000));
    // With the usual 44-byte header, 12 ends after the RIFF header, 20 after the fmt chunk's
    // header, 36 after its body and 44 just before the samples. A cut at 1001 leaves 957 bytes of
    // data: 159 frames of 6 bytes and half of another.
    for (const size_t cut : {size_t{0}, size_t{3}, size_t{4}, size_t{8}, size_t{11}, size_t{12}, size_t{16}, size_t{20},
                             size_t{35}, size_t{36}, size_t{40}, size_t{43}, size_t{44}, size_t{45}, size_t{1001}}) {
        const std::string name = "cut-at-" + std::to_string(cut);
        malformedFiles.push_back(
            {write(name + ".wav", std::vector<uint8_t>(whole.begin(), whole.begin() + cut)), name});
    }

    if (userFolder.empty())
        return;
    // Recordings are often kept in folders of folders: every level is walked. Links to folders are
    // not followed, so that a link back up cannot walk in circles.
    fs::recursive_directory_iterator it(userFolder, fs::directory_options::skip_permission_denied, failed);
    if (failed) {
        userFolderError = failed.message();
        return;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(failed)) {
        if (failed) {
            userFolderError = failed.message();
            return;
        }
        // The extension is not looked at, so files that are not WAVE are listed too. The label is
        // the path relative to the user's folder, which tells apart files of the same name in
        // different subfolders.
        if (it->is_regular_file(failed))
            userFiles.push_back({it->path().string(), fs::relative(it->path(), userFolder, failed).string()});
    }
    if (userFiles.empty())
        userFolderError = "it holds no file, in none of its folders";
    // Directory order is unspecified, so sorting by path gives each run the same order.
    std::sort(userFiles.begin(), userFiles.end(),
              [](const CorpusFile& a, const CorpusFile& b) { return a.path < b.path; });
}

WaveCorpus::~WaveCorpus()
{
    if (scratch.empty())
        return;
    std::error_code ignored;
    // The error code overload reports failure without throwing, which a destructor must not do.
    fs::remove_all(scratch, ignored);
}

std::vector<std::string> WaveCorpus::removeScratchFiles()
{
    std::vector<std::string> kept;
    std::error_code          failed;
    // The folder itself stays, so scratchPath() can still be used for new files, but the paths in
    // the built-in lists no longer lead to a file once theirs is removed.
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch, failed))
        if (!fs::remove(entry.path(), failed) || failed)
            kept.push_back(entry.path().filename().string());
    return kept;
}

std::string WaveCorpus::write(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = scratchPath(name);
    writeWholeFile(path, bytes);
    return path;
}

std::string WaveCorpus::missing() const
{
    // This holds only while no check writes a file of this name through scratchPath().
    return scratchPath("no-such-file.wav");
}

std::string WaveCorpus::scratchPath(const std::string& name) const
{
    // `name` must be relative: joining an absolute path would replace the scratch folder.
    return (fs::path(scratch) / name).string();
}

}  // namespace modhost::validate
