// A module with a WAVE file pin, told to play another file while it plays: every file of a corpus
// of good and malformed files, a missing file, a file that grows between process calls (as a
// recorder appends to it, updating its header each time), and a file cut short while it plays.
// The validator changes the files itself between process calls, so each change lands at a known
// point and a seed reproduces the run.
#include "host/PinDescription.h"
#include "modhost/validate/Checks.h"
#include "modhost/validate/RandomFeed.h"

#include <cstdio>
#include <cstdlib>

namespace modhost::validate {

namespace {

// Half the blocks with the pins at their declared defaults and the gate open, so the module
// really plays; the other half random.
class PlayingFeed {
public:
    PlayingFeed(uint64_t seed) : feed(seed, ValueRange::finite) {}

    void block(Subject& subject)
    {
        const int32_t count = 1 + feed.random().below(subject.blockSize());
        if (feed.random().chance(50)) {
            feed.block(subject, 0, count);
            return;
        }
        for (const int32_t pin : subject.signalInputs()) {
            const PinInfo& info = subject.pins()[static_cast<size_t>(pin)];
            const float    value = info.name == "Gate" ? 1.0f
                                                       : static_cast<float>(std::atof(info.defaultText.c_str())) /
                                                          host::voltsPerSignalUnit;
            for (int32_t i = 0; i < count; ++i)
                subject.setSample(pin, i, value);
        }
        subject.process(0, count);
    }

private:
    RandomFeed feed;
};

constexpr int32_t blockSize = 256;

std::unique_ptr<Subject> playingSubject(CheckContext& context, const std::string& label, Faults& faults)
{
    InstanceOptions options;
    options.blockSize = blockSize;
    return openSubject(context, options, label, faults);
}

void changeThrough(CheckContext& context, const std::string& name, const std::vector<CorpusFile>& files)
{
    Validation& validation = context.validation;
    Faults      faults;
    auto        subject = playingSubject(context, "playing", faults);
    if (subject) {
        PlayingFeed   feed(validation.seedFor(name));
        const int32_t pin = subject->waveFilePin();
        for (const CorpusFile& file : files) {
            for (int32_t i = 0; i < 3; ++i)
                feed.block(*subject);
            auto fresh = playingSubject(context, file.label, faults);  // the file as the first one, too
            subject->setText(pin, file.path, host::pinStatusChanged);
            if (fresh)
                fresh->setText(pin, file.path, host::pinStatusChanged);
            for (int32_t i = 0; i < validation.scaled(10); ++i) {
                feed.block(*subject);
                if (fresh)
                    feed.block(*fresh);
            }
        }
    }
    validation.report(name, faults);
}

// Rewrites the RIFF and data sizes of a growing 16-bit stereo file and appends `frames` frames.
bool grow(const std::string& path, int32_t& frames, int32_t more)
{
    WaveLayout layout;
    layout.frames = frames + more;
    const std::vector<uint8_t> bytes = waveBytes(layout);
    std::FILE*                 file = std::fopen(path.c_str(), "r+b");
    if (!file)
        return false;
    const long oldEnd = 44 + 4L * frames;
    bool       ok = std::fwrite(bytes.data(), 1, 44, file) == 44 && std::fseek(file, oldEnd, SEEK_SET) == 0 &&
              std::fwrite(bytes.data() + oldEnd, 1, bytes.size() - static_cast<size_t>(oldEnd), file) ==
                  bytes.size() - static_cast<size_t>(oldEnd);
    ok = std::fclose(file) == 0 && ok;
    frames += more;
    return ok;
}

void growingFile(CheckContext& context)
{
    Validation&       validation = context.validation;
    const std::string name = "file change to a file that grows while it plays";
    Faults            faults;
    const std::string path = context.corpus.scratchPath("growing.wav");
    int32_t           frames = 100;
    WaveLayout        start;
    start.frames = frames;
    if (!writeWholeFile(path, waveBytes(start)))
        faults.add("cannot write " + path);
    auto subject = playingSubject(context, "growing", faults);
    if (subject && faults.empty()) {
        PlayingFeed   feed(validation.seedFor(name));
        const int32_t pin = subject->waveFilePin();
        subject->setText(pin, path, host::pinStatusChanged);
        const int32_t steps = validation.scaled(40);
        for (int32_t step = 0; step < steps; ++step) {
            feed.block(*subject);
            if (!grow(path, frames, 37 + 50 * (step % 7)))
                faults.add("cannot append to " + path);
            feed.block(*subject);
            if (step == steps / 2)
                subject->setText(pin, path, host::pinStatusChanged);  // loaded again, larger
        }
    }
    validation.report(name, faults);
}

void truncatedFile(CheckContext& context)
{
    Validation&       validation = context.validation;
    const std::string name = "file truncated while it plays";
    Faults            faults;
    const std::string path = context.corpus.scratchPath("shrinking.wav");
    WaveLayout        layout;
    layout.frames = 44100;
    const std::vector<uint8_t> whole = waveBytes(layout);
    if (!writeWholeFile(path, whole))
        faults.add("cannot write " + path);
    auto subject = playingSubject(context, "shrinking", faults);
    if (subject && faults.empty()) {
        PlayingFeed feed(validation.seedFor(name));
        subject->setText(subject->waveFilePin(), path, host::pinStatusChanged);
        // Cut into the data, to the header, into the header, to nothing; then the whole file again.
        for (const size_t cut :
             {whole.size() / 2, size_t{44} + 4000, size_t{44}, size_t{10}, size_t{0}, whole.size()}) {
            for (int32_t i = 0; i < validation.scaled(20); ++i)
                feed.block(*subject);
            if (!writeWholeFile(path, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut))))
                faults.add("cannot cut " + path);
        }
        for (int32_t i = 0; i < validation.scaled(20); ++i)
            feed.block(*subject);
    }
    validation.report(name, faults);
}

}  // namespace

void checkFileChanges(CheckContext& context)
{
    Validation& validation = context.validation;
    Faults      probe;
    {
        auto subject = Subject::create(validation.library(), InstanceOptions{}, "probe", probe);
        if (!subject || subject->waveFilePin() < 0) {
            validation.note("file changes: the module has no WAVE file pin");
            return;
        }
    }
    WaveCorpus& corpus = context.corpus;
    if (!corpus.folder().empty()) {
        const std::string name = "file changes while playing: the " + std::to_string(corpus.folderFiles().size()) +
                                 " files of " + corpus.folder() + " and its folders";
        if (!corpus.folderError().empty()) {
            Faults faults;
            faults.add("cannot play the files of " + corpus.folder() + ": " + corpus.folderError());
            validation.report(name, faults);
        } else {
            changeThrough(context, name, corpus.folderFiles());
        }
    }
    changeThrough(context, "file changes while playing: " + std::to_string(corpus.good().size()) + " good files",
                  corpus.good());
    changeThrough(context,
                  "file changes while playing: " + std::to_string(corpus.malformed().size()) + " malformed files",
                  corpus.malformed());
    changeThrough(context, "file change to a missing file", {{corpus.missing(), "missing"}, {"", "empty name"}});
    growingFile(context);
    truncatedFile(context);
}

}  // namespace modhost::validate
