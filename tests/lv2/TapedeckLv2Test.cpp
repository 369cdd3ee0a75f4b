// tapedeck.lv2 in a host built on lilv, as a DAW drives it: the file set with patch:Set and
// loaded by the worker, notes played on the control port, and the output compared sample for
// sample with modhost render of the same pins (Gate and Pitch as the step automations the notes
// stand for); the state saved, restored into a fresh instance, playing the same; files the
// player cannot play answered with silence and a message in the host's log.
#include "FileCallTrap.h"
#include "LilvHost.h"
#include "ModhostRender.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <valgrind/valgrind.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace lv2test {
namespace {

std::string absolute(const std::string& name)
{
    return std::filesystem::absolute(name).string();
}

// WAVE files from libsndfile: `channels` of `frames` samples each from `sample(frame, channel)`.
template <class Sample>
std::string writeWave(const std::string& name, int format, int rate, int channels, int frames, Sample sample)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* const file = sf_open(name.c_str(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error("cannot write " + name);
    std::vector<float> data(static_cast<size_t>(frames) * channels);
    for (int n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            data[static_cast<size_t>(n) * channels + c] = sample(n, c);
    sf_writef_float(file, data.data(), frames);
    sf_close(file);
    return absolute(name);
}

// 16-bit stereo at 44.1 kHz, a different tone on each side.
std::string toneFile()
{
    return writeWave("tone16.wav", SF_FORMAT_PCM_16, 44100, 2, 22050, [](int n, int c) {
        return c == 0 ? 0.6f * std::sin(2.0f * 3.14159265f * 440.0f * n / 44100.0f)
                      : 0.4f * std::sin(2.0f * 3.14159265f * 660.0f * n / 44100.0f + 1.0f);
    });
}

// 24-bit mono noise at 32 kHz.
std::string noiseFile()
{
    std::mt19937 random(15);
    return writeWave("noise24.wav", SF_FORMAT_PCM_24, 32000, 1, 12800,
                     [&](int, int) { return static_cast<float>(random() % 100000) / 100000.0f - 0.5f; });
}

std::string demoLoopFile()
{
    return std::string(EXAMPLES_DIR) + "/demo-loop.wav";
}

struct Note {
    uint32_t frame;
    bool     on;
    uint8_t  note;
};

// What a set of notes is to the player, worked out by hand: step automations of Gate and Pitch in
// volts, from frame 0 on.
struct Point {
    uint32_t frame;
    double   volts;
};

struct Choice {
    const char* symbol;  // the LV2 control
    float       value;
    const char* pin;  // the module's pin and choice in a patch
    const char* text;
};

struct Scenario {
    const char*         name;
    std::string         file;
    double              rate;
    uint32_t            block;
    uint32_t            blocks;
    int                 root;
    std::vector<Choice> choices;
    std::vector<Note>   notes;
    std::vector<Point>  gate;
    std::vector<Point>  pitch;
};

// A trill of 48 notes, an event every 10 frames, so that a block carries more note changes than
// one piece of it takes; then a chord of 20 notes on one frame, of which the last one sounds.
Scenario manyNotes()
{
    Scenario s{"many_notes", toneFile(), 48000.0, 512, 40, 60, {}, {}, {{0, 0}}, {{0, 5}}};
    for (uint32_t i = 0; i < 48; ++i) {
        const uint32_t frame = 1000 + 20 * i;
        const uint8_t  note = static_cast<uint8_t>(60 + i % 12);
        s.notes.push_back({frame, true, note});
        s.notes.push_back({frame + 10, false, note});
        s.gate.push_back({frame, 10});
        s.gate.push_back({frame + 10, 0});
        if (i > 0)  // the first note is the root: the pitch stays
            s.pitch.push_back({frame, 5 + (i % 12) / 12.0});
    }
    for (uint8_t note = 40; note < 60; ++note)
        s.notes.push_back({3000, true, note});
    s.notes.push_back({3200, false, 40});
    s.notes.push_back({3500, false, 59});
    s.gate.push_back({3000, 10});
    s.gate.push_back({3500, 0});
    s.pitch.push_back({3000, 5 - 1 / 12.0});
    return s;
}

std::vector<Scenario> scenarios()
{
    return {
        // Repeat Off, a file at 44.1 kHz played at 48 kHz: a note at the root, an octave up, a
        // legato move down five semitones whose note off is the one that closes the gate, a note
        // off of a note no longer sounding, and silences long enough for the player to sleep.
        {"off_on",
         toneFile(),
         48000.0,
         256,
         300,
         60,
         {{"repeat", 0.0f, "Repeat", "Off"}},
         {{300, true, 60},
          {5000, false, 60},
          {12000, true, 72},
          {14000, true, 55},
          {14500, false, 72},
          {16000, false, 55},
          {30000, true, 67},
          {70000, false, 67}},
         {{0, 0}, {300, 10}, {5000, 0}, {12000, 10}, {16000, 0}, {30000, 10}, {70000, 0}},
         {{0, 5}, {12000, 6}, {14000, 5 - 5 / 12.0}, {30000, 5 + 7 / 12.0}}},
        // Trigger mode, in reverse, on repeat, at a root of 48: a note off stops nothing, a
        // lower note moves the pitch of the running play an octave down.
        {"trigger_reverse",
         noiseFile(),
         44100.0,
         128,
         400,
         48,
         {{"direction", 1.0f, "Direction", "Rev"}, {"gate_mode", 1.0f, "Gate Mode", "Trigger"}},
         {{1000, true, 48}, {1200, false, 48}, {20000, true, 36}, {20100, false, 36}, {40000, true, 60}},
         {{0, 0}, {1000, 10}, {1200, 0}, {20000, 10}, {20100, 0}, {40000, 10}},
         {{0, 5}, {20000, 4}, {40000, 6}}},
        // The file's own loop, with an odd block length.
        {"file_loop",
         demoLoopFile(),
         44100.0,
         100,
         1000,
         62,
         {{"use_file_loop", 1.0f, "Use File Loop", "On"}},
         {{150, true, 62}, {20000, true, 64}, {50000, false, 64}, {60000, true, 62}, {80000, false, 62}},
         {{0, 0}, {150, 10}, {50000, 0}, {60000, 10}, {80000, 0}},
         {{0, 5}, {20000, 5 + 2 / 12.0}, {60000, 5}}},
        manyNotes(),
    };
}

std::string automation(const std::vector<Point>& points, double rate)
{
    std::ostringstream list;
    list.precision(17);
    list << "[";
    for (size_t i = 0; i < points.size(); ++i)
        list << (i ? ", " : "") << "[" << points[i].frame / rate << ", " << points[i].volts << "]";
    return list.str() + "]";
}

std::string patchFor(const Scenario& s)
{
    std::ostringstream patch;
    patch.precision(17);
    patch << "sample_rate = " << s.rate << "\nblock_size = " << s.block
          << "\nseconds = " << (s.block * s.blocks) / s.rate
          << "\n\n[[module]]\nname = \"deck\"\nlibrary = \"tapedeck\"\n"
          << "\"Wave File in\" = \"" << s.file << "\"\nramp = \"step\"\n";
    for (const Choice& c : s.choices)
        patch << "\"" << c.pin << "\" = \"" << c.text << "\"\n";
    patch << "Gate = " << automation(s.gate, s.rate) << "\nPitch = " << automation(s.pitch, s.rate) << "\n"
          << "\n[output]\nchannels = [\"deck.Output L\", \"deck.Output R\", \"deck.File Pos\", "
          << "\"deck.Play Length (ms)\"]\nformat = \"float\"\n";
    return patch.str();
}

constexpr const char* keyboardEdition = "urn:tapedeck-bandstack:tapedeck";
constexpr const char* cvEdition = "urn:tapedeck-bandstack:tapedeck-cv";

HostOptions optionsFor(const Scenario& s, bool withWorker = true, const char* plugin = keyboardEdition)
{
    return HostOptions{s.rate, s.block, withWorker, 0, nullptr, plugin};
}

// One voice, Legato, no envelope and no velocity: the player's own output, as modhost renders it.
void setPlainPlayer(LilvHost& host)
{
    host.setControl("retrigger", 0.0f);
    host.setControl("voices", 1.0f);
    host.setControl("attack", 0.0f);
    host.setControl("release", 0.0f);
    host.setControl("velocity", 0.0f);
}

void setChoices(LilvHost& host, const Scenario& s)
{
    setPlainPlayer(host);
    host.setControl("root_note", static_cast<float>(s.root));
    for (const Choice& c : s.choices)
        host.setControl(c.symbol, c.value);
}

// Runs the scenario's blocks, the notes at their frames; `fileFirst` sets the file at frame 0.
void play(LilvHost& host, const Scenario& s, bool fileFirst)
{
    size_t next = 0;
    for (uint32_t b = 0; b < s.blocks; ++b) {
        const uint32_t start = b * s.block;
        if (b == 0 && fileFirst)
            host.setFile(0, s.file);
        for (; next < s.notes.size() && s.notes[next].frame < start + s.block; ++next)
            host.note(s.notes[next].frame - start, s.notes[next].on, s.notes[next].note);
        host.run(s.block);
    }
}

// The same samples, bit for bit, and the control outputs as the pins' last sample of each block.
void expectSameAsModhost(const LilvHost& host, const Scenario& s, const Rendered& reference)
{
    ASSERT_EQ(reference.frames(), static_cast<size_t>(s.block) * s.blocks);
    ASSERT_EQ(host.left().size(), reference.frames());
    size_t differences = 0;
    for (size_t n = 0; n < reference.frames() && differences < 10; ++n) {
        if (host.left()[n] != reference.at(n, 0) || host.right()[n] != reference.at(n, 1)) {
            ADD_FAILURE() << s.name << ": frame " << n << ": lv2 " << host.left()[n] << "/" << host.right()[n]
                          << ", modhost " << reference.at(n, 0) << "/" << reference.at(n, 1);
            ++differences;
        }
    }
    for (uint32_t b = 0; b < s.blocks; ++b) {
        const size_t last = static_cast<size_t>(b + 1) * s.block - 1;
        EXPECT_EQ(host.filePositions()[b], reference.at(last, 2)) << s.name << ": block " << b;
        EXPECT_EQ(host.playLengths()[b], static_cast<float>(reference.at(last, 3) * 10.0)) << s.name << ": block " << b;
    }
}

bool hasSound(const std::vector<float>& samples)
{
    for (float v : samples)
        if (v != 0.0f)
            return true;
    return false;
}

// In both editions: the CV edition's inputs at 0.0 leave the controls as they are.
TEST(TapedeckLv2, PlaysNotesAsModhostRendersTheirGateAndPitch)
{
    for (const Scenario& s : scenarios()) {
        const Rendered reference = renderWithModhost(s.name, patchFor(s));
        for (const char* plugin : {keyboardEdition, cvEdition}) {
            SCOPED_TRACE(std::string(s.name) + " in " + plugin);
            LilvHost host(optionsFor(s, true, plugin));
            setChoices(host, s);
            host.activate();
            play(host, s, true);
            ASSERT_TRUE(hasSound(host.left()));
            EXPECT_TRUE(host.errors().empty());
            ASSERT_FALSE(host.announcedFiles().empty());
            EXPECT_EQ(host.announcedFiles().back(), s.file);
            expectSameAsModhost(host, s, reference);
        }
    }
}

// A host's audio thread that flushes subnormals to zero and rounds toward zero still gets the
// player's own bits: every call into a player runs in the default settings.
TEST(TapedeckLv2, AHostsFloatSettingsLeaveTheBitsAlone)
{
    const Scenario s = scenarios()[0];
    LilvHost       host(optionsFor(s));
    setChoices(host, s);
    host.activate();
    const unsigned int control = _mm_getcsr();
    std::fesetround(FE_TOWARDZERO);
    _mm_setcsr(_mm_getcsr() | 0x8040u);  // flush to zero, denormals are zero
    play(host, s, true);
    _mm_setcsr(control);
    std::fesetround(FE_TONEAREST);
    expectSameAsModhost(host, s, renderWithModhost("float_settings", patchFor(s)));
}

TEST(TapedeckLv2, WithoutAWorkerTheFileLoadsAtItsFrame)
{
    const Scenario s = scenarios()[0];
    LilvHost       host(optionsFor(s, false));
    setChoices(host, s);
    host.activate();
    play(host, s, true);
    expectSameAsModhost(host, s, renderWithModhost("no_worker", patchFor(s)));
}

// The state names the file and carries the controls; a fresh instance restored from it plays
// the same, whether the file loads at activation (restore before activate, no worker) or through
// the worker while active, as a host restoring a running plug-in does.
TEST(TapedeckLv2, StateRestoredIntoAFreshInstancePlaysTheSame)
{
    const Scenario s = scenarios()[1];
    LilvHost       original(optionsFor(s));
    setChoices(original, s);
    original.activate();
    play(original, s, true);
    const std::string state = original.saveState();
    EXPECT_NE(state.find(std::filesystem::path(s.file).filename().string()), std::string::npos) << state;

    for (bool throughWorker : {false, true}) {
        SCOPED_TRACE(throughWorker ? "restored through the worker" : "restored before activation");
        LilvHost restored(optionsFor(s));
        if (throughWorker) {
            restored.activate();
            restored.restoreState(state, true);
        } else {
            restored.restoreState(state, false);
            restored.activate();
        }
        EXPECT_EQ(restored.control("root_note"), static_cast<float>(s.root));
        EXPECT_EQ(restored.control("direction"), 1.0f);
        EXPECT_EQ(restored.control("gate_mode"), 1.0f);
        play(restored, s, false);
        EXPECT_EQ(restored.left(), original.left());
        EXPECT_EQ(restored.right(), original.right());
        EXPECT_EQ(restored.filePositions(), original.filePositions());
        ASSERT_FALSE(restored.announcedFiles().empty());
        EXPECT_EQ(restored.announcedFiles().back(), s.file);
    }
}

TEST(TapedeckLv2, PatchGetIsAnsweredWithTheFile)
{
    LilvHost host(HostOptions{});
    host.activate();
    host.getFile(0);
    host.run(64);
    ASSERT_EQ(host.announcedFiles().size(), 1u);
    EXPECT_EQ(host.announcedFiles()[0], "");

    const std::string file = toneFile();
    host.setFile(0, file);
    host.run(64);  // the worker loads it after the block
    host.run(64);  // and the plug-in announces it
    host.getFile(10);
    host.run(64);
    ASSERT_EQ(host.announcedFiles().size(), 3u);
    EXPECT_EQ(host.announcedFiles()[1], file);
    EXPECT_EQ(host.announcedFiles()[2], file);
}

// A path sent with more zeros after it than the one that ends it names the same file, also in a
// host without a worker, where the plug-in takes the name from the message itself.
TEST(TapedeckLv2, APathPaddedWithZerosNamesItsFile)
{
    const std::string file = toneFile();
    HostOptions       options;
    options.withWorker = false;
    LilvHost host(options);
    host.activate();
    host.setFile(0, file + std::string(3, '\0'));
    host.run(256);
    host.note(0, true, 60);
    for (int b = 0; b < 4; ++b)
        host.run(256);
    EXPECT_TRUE(host.errors().empty());
    ASSERT_FALSE(host.announcedFiles().empty());
    EXPECT_EQ(host.announcedFiles().back(), file);
    EXPECT_TRUE(hasSound(host.left()));
}

// A file the player cannot play: silence while notes play, zeros on the control outputs, and
// the reason in the log. Also when it replaces a file that was playing.
TEST(TapedeckLv2, FilesThePlayerCannotPlayGiveSilenceAndAMessage)
{
    std::ofstream("text.wav") << "This is a text file, not a WAVE file.\n";
    const std::string eightBit =
        writeWave("eight.wav", SF_FORMAT_PCM_U8, 44100, 1, 8000, [](int n, int) { return std::sin(n * 0.05f) * 0.5f; });
    const std::string floatFile =
        writeWave("float.wav", SF_FORMAT_FLOAT, 44100, 1, 8000, [](int n, int) { return std::sin(n * 0.05f) * 0.5f; });
    const std::string threeChannels =
        writeWave("three.wav", SF_FORMAT_PCM_16, 44100, 3, 8000, [](int n, int) { return std::sin(n * 0.05f) * 0.5f; });
    std::filesystem::create_directories("folder.wav");
    const std::string longName = std::filesystem::current_path().string() + "/" +
                                 std::string(420 - std::filesystem::current_path().string().size(), 'x') + ".wav";
    struct Case {
        std::string path;
        std::string said;  // in the message
    };
    const Case cases[] = {
        {absolute("missing.wav"), "missing.wav does not exist"},
        {absolute("text.wav"), "text.wav is not a WAVE file"},
        {eightBit, "eight.wav holds 8-bit samples"},
        {floatFile, "float.wav holds 32-bit float samples"},
        {threeChannels, "three.wav has 3 channels"},
        {absolute("folder.wav"), "folder.wav is a folder"},
        {longName, "the file name has 425 bytes; the player takes at most 299"},
    };
    for (bool afterAPlayableFile : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path.substr(0, 80) + (afterAPlayableFile ? ", after a playable file" : ""));
            LilvHost host(HostOptions{});
            host.activate();
            if (afterAPlayableFile) {
                host.setFile(0, toneFile());
                host.run(256);
                host.note(0, true, 60);
                host.run(256);
                ASSERT_TRUE(hasSound(host.left()));
            }
            host.setFile(0, c.path);
            host.run(256);
            const size_t from = host.left().size();
            if (!afterAPlayableFile)
                host.note(0, true, 60);
            for (int b = 0; b < 8; ++b)
                host.run(256);
            EXPECT_FALSE(hasSound(std::vector<float>(host.left().begin() + from, host.left().end())));
            EXPECT_FALSE(hasSound(std::vector<float>(host.right().begin() + from, host.right().end())));
            EXPECT_EQ(host.filePositions().back(), 0.0f);
            EXPECT_EQ(host.playLengths().back(), 0.0f);
            ASSERT_EQ(host.errors().size(), 1u);
            EXPECT_NE(host.errors()[0].find(c.said), std::string::npos) << host.errors()[0];
            if (c.path != longName) {
                EXPECT_NE(host.errors()[0].find(c.path), std::string::npos) << host.errors()[0];
            }
            // GUI hosts hear the same words as the file's status.
            ASSERT_FALSE(host.announcedStatuses().empty());
            EXPECT_NE(host.announcedStatuses().back().find(c.said), std::string::npos)
                << host.announcedStatuses().back();
        }
    }
}

// A file above the session's rate plays, with a warning of its aliasing and an empty status; one
// at the session's rate plays without a word.
TEST(TapedeckLv2, AFileAboveTheSessionsRateIsPlayedWithAWarning)
{
    const std::string fast = writeWave("fast.wav", SF_FORMAT_PCM_16, 96000, 1, 9600, [](int n, int) {
        return 0.5f * std::sin(2.0f * 3.14159265f * 30000.0f * n / 96000.0f);
    });
    const std::string even =
        writeWave("even.wav", SF_FORMAT_PCM_16, 48000, 1, 4800, [](int n, int) { return 0.1f * n / 4800; });
    for (const std::string& file : {fast, even}) {
        SCOPED_TRACE(file);
        LilvHost host(HostOptions{});
        host.activate();
        host.setFile(0, file);
        host.run(256);
        host.run(256);
        EXPECT_TRUE(host.errors().empty());
        ASSERT_FALSE(host.announcedStatuses().empty());
        EXPECT_EQ(host.announcedStatuses().back(), "");
        if (file == even) {
            EXPECT_TRUE(host.warnings().empty());
            continue;
        }
        ASSERT_EQ(host.warnings().size(), 1u);
        EXPECT_NE(host.warnings()[0].find("runs at 96000 Hz, above the session's 48000 Hz"), std::string::npos)
            << host.warnings()[0];
        EXPECT_NE(host.warnings()[0].find("aliasing"), std::string::npos);
    }
}

// A sampler played from a keyboard alone: every control at its default (the CV edition's CV
// inputs connected to 0.0), the file, MIDI.
struct Take {
    std::vector<float>       left, right;
    std::vector<std::string> errors;
};

struct Event {
    uint32_t frame;
    uint8_t  status, first, second;
};

Take playKeys(const std::vector<Event>& events, const std::vector<std::pair<const char*, float>>& controls = {},
              const char* plugin = "urn:tapedeck-bandstack:tapedeck", uint32_t blocks = 120)
{
    HostOptions options;
    options.uri = plugin;
    LilvHost host(options);
    for (const auto& [symbol, value] : controls)
        host.setControl(symbol, value);
    host.activate();
    host.setFile(0, toneFile());
    host.run(options.blockSize);
    size_t next = 0;
    for (uint32_t b = 1; b < blocks; ++b) {
        const uint32_t start = b * options.blockSize;
        for (; next < events.size() && events[next].frame < start + options.blockSize; ++next)
            host.midi(events[next].frame - start, events[next].status, events[next].first, events[next].second);
        host.run(options.blockSize);
    }
    Take take{std::vector<float>(host.left().begin() + options.blockSize, host.left().end()),
              std::vector<float>(host.right().begin() + options.blockSize, host.right().end()), host.errors()};
    return take;
}

constexpr uint8_t  noteOn = 0x90, noteOff = 0x80, controller = 0xB0, bender = 0xE0;
constexpr uint32_t at = 256;  // the first frame a key can play, after the block that loads the file

double peak(const std::vector<float>& samples, size_t from, size_t to)
{
    double highest = 0.0;
    for (size_t n = from; n < to && n < samples.size(); ++n)
        highest = std::max(highest, static_cast<double>(std::fabs(samples[n])));
    return highest;
}

TEST(TapedeckSampler, AKeyboardAlonePlaysTheFileInBothEditions)
{
    for (const char* plugin : {"urn:tapedeck-bandstack:tapedeck", "urn:tapedeck-bandstack:tapedeck-cv"}) {
        SCOPED_TRACE(plugin);
        const Take take = playKeys({{at, noteOn, 60, 127}, {at + 9600, noteOff, 60, 0}}, {}, plugin);
        EXPECT_TRUE(take.errors.empty());
        // The tone's own level while the key is held, silence once the release is over.
        EXPECT_NEAR(peak(take.left, 1000, 9000), 0.6, 0.01);
        EXPECT_NEAR(peak(take.right, 1000, 9000), 0.4, 0.01);
        EXPECT_EQ(peak(take.left, 9600 + 240, take.left.size()), 0.0);
    }
}

// The tone moves by at most 0.035 a sample; the envelope lets a note's first and last samples move
// by one step of its attack or release more, where a note without one jumps by up to 0.34.
TEST(TapedeckSampler, NoNoteStartsOrEndsWithAStepLargerThanTheEnvelopeAllows)
{
    struct Case {
        float attackMs, releaseMs;
        bool  smooth;
    };
    for (const Case& c : {Case{2.0f, 5.0f, true}, Case{0.5f, 1.0f, true}, Case{0.0f, 0.0f, false}}) {
        SCOPED_TRACE(testing::Message() << c.attackMs << " ms, " << c.releaseMs << " ms");
        const Take   take = playKeys({{at, noteOn, 60, 127},
                                      {at + 4801, noteOff, 60, 0},
                                      {at + 9000, noteOn, 62, 127},
                                      {at + 13333, noteOff, 62, 0}},
                                     {{"attack", c.attackMs}, {"release", c.releaseMs}});
        const double step = 0.6 / std::max(1.0, std::min(c.attackMs, c.releaseMs) * 48.0);
        double       largest = 0.0;
        for (size_t n = 1; n < take.right.size(); ++n)
            largest = std::max(largest, static_cast<double>(std::fabs(take.right[n] - take.right[n - 1])));
        if (c.smooth)
            EXPECT_LE(largest, 0.036 + step);
        else
            EXPECT_GT(largest, 0.3);
    }
}

// One note alone, as the reference that a chord's notes and the keyboard's controls are held to.
Take single(uint8_t note, uint8_t velocity = 127, const std::vector<std::pair<const char*, float>>& controls = {})
{
    return playKeys({{at, noteOn, note, velocity}, {at + 12000, noteOff, note, 0}}, controls);
}

void expectSum(const Take& take, const std::vector<Take>& parts, float scale = 1.0f)
{
    size_t wrong = 0;
    for (size_t n = 0; n < take.left.size() && wrong < 5; ++n) {
        float sum = 0.0f;
        for (const Take& part : parts)
            sum += part.left[n];
        if (std::fabs(take.left[n] - sum * scale) > 1e-5f) {
            ADD_FAILURE() << "frame " << n << ": " << take.left[n] << ", expected " << sum * scale;
            ++wrong;
        }
    }
}

TEST(TapedeckSampler, AChordSoundsAllItsNotesAndAFullKeyboardTakesTheOldestVoice)
{
    const std::vector<Event> chord = {{at, noteOn, 60, 127},        {at, noteOn, 64, 127},
                                      {at, noteOn, 67, 127},        {at + 12000, noteOff, 60, 0},
                                      {at + 12000, noteOff, 64, 0}, {at + 12000, noteOff, 67, 0}};
    expectSum(playKeys(chord), {single(60), single(64), single(67)});
    expectSum(playKeys(chord, {{"voices", 2.0f}}), {single(64), single(67)});
    // Legato: one voice, the latest note.
    expectSum(playKeys(chord, {{"retrigger", 0.0f}}), {single(67)});
}

TEST(TapedeckSampler, VelocityBendChannelAndTheControllersActAsOnAKeyboard)
{
    // Velocity: 64 of 127 at full depth, and at depth 0 as loud as 127.
    expectSum(single(60, 64), {single(60)}, 64.0f / 127.0f);
    expectSum(single(60, 64, {{"velocity", 0.0f}}), {single(60)});
    // The bend wheel at its top with a range of 12 semitones plays an octave up.
    expectSum(playKeys({{at, bender, 0x7F, 0x7F}, {at, noteOn, 60, 127}, {at + 12000, noteOff, 60, 0}},
                       {{"bend_range", 12.0f}}),
              {playKeys({{at, noteOn, 72, 127}, {at + 12000, noteOff, 72, 0}}, {{"bend_range", 12.0f}})}, 1.0f);
    // A channel of its own: notes on channel 1 are not for it, those on its channel (2) are.
    const Take other = playKeys({{at, noteOn, 60, 127}}, {{"channel", 2.0f}});
    EXPECT_EQ(peak(other.left, 0, other.left.size()), 0.0);
    expectSum(playKeys({{at, noteOn | 1, 60, 127}, {at + 12000, noteOff | 1, 60, 0}}, {{"channel", 2.0f}}),
              {single(60)});

    // The pedal holds a note let go until it rises; all notes off releases, all sound off cuts.
    const Take held = playKeys({{at, controller, 64, 127},
                                {at, noteOn, 60, 127},
                                {at + 2000, noteOff, 60, 0},
                                {at + 8000, controller, 64, 0}});
    EXPECT_GT(peak(held.left, 6000, 7900), 0.5);
    EXPECT_EQ(peak(held.left, 8000 + 240, held.left.size()), 0.0);
    const Take allOff = playKeys({{at, noteOn, 60, 127}, {at, noteOn, 64, 127}, {at + 4000, controller, 123, 0}});
    EXPECT_GT(peak(allOff.left, 4000 + 100, 4000 + 200), 0.0);
    EXPECT_EQ(peak(allOff.left, 4000 + 240, allOff.left.size()), 0.0);
    const Take cut = playKeys({{at, noteOn, 60, 127}, {at, noteOn, 64, 127}, {at + 4000, controller, 120, 0}});
    EXPECT_GT(peak(cut.left, 3900, 4000), 0.0);
    EXPECT_EQ(peak(cut.left, 4000, cut.left.size()), 0.0);
}

// A note off in Repeat Off and a later note: the second note plays from the start again.
TEST(TapedeckSampler, EveryNotePlaysFromTheStartOfTheRange)
{
    const Take take = playKeys({{at, noteOn, 60, 127},
                                {at + 30000, noteOff, 60, 0},
                                {at + 40000, noteOn, 60, 127},
                                {at + 52000, noteOff, 60, 0}},
                               {{"repeat", 0.0f}}, "urn:tapedeck-bandstack:tapedeck", 260);
    // The file lasts 22050 frames at 44.1 kHz, 24000 here: the first note ends in silence.
    EXPECT_EQ(peak(take.left, 24100, 30000), 0.0);
    const Take first = single(60, 127, {{"repeat", 0.0f}});
    for (size_t n = 0; n < 11000; ++n)
        ASSERT_EQ(take.left[40000 + n], first.left[n]) << "frame " << n;
}

// Each CV input of the CV edition adds to its control: Pitch CV 0.1 plays an octave up, as a
// note an octave above does; End Adj CV -0.5 at End Adj 1 ends the range halfway, as End Adj
// 0.5 does; Gate CV plays the last note's voice without a key.
TEST(TapedeckSampler, TheCvEditionsInputsAddToTheControls)
{
    struct Case {
        const char*                                name;
        std::vector<std::pair<const char*, float>> cv, controls;
        std::vector<Event>                         cvNotes, notes;
    };
    const std::vector<Event> note60 = {{at, noteOn, 60, 127}, {at + 30000, noteOff, 60, 0}};
    const std::vector<Event> note72 = {{at, noteOn, 72, 127}, {at + 30000, noteOff, 72, 0}};
    const Case               cases[] = {
                      {"pitch", {{"pitch_cv", 0.1f}}, {}, note60, note72},
                      {"end_adj", {{"end_adj_cv", -0.5f}}, {{"end_adj", 0.5f}}, note60, note60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostOptions options;
        options.uri = cvEdition;
        LilvHost host(options);
        for (const auto& [symbol, value] : c.cv)
            host.setCv(symbol, value);
        host.setControl("repeat", 0.0f);
        host.activate();
        host.setFile(0, toneFile());
        host.run(options.blockSize);
        size_t next = 0;
        for (uint32_t b = 1; b < 160; ++b) {
            const uint32_t start = b * options.blockSize;
            for (; next < c.cvNotes.size() && c.cvNotes[next].frame < start + options.blockSize; ++next)
                host.midi(c.cvNotes[next].frame - start, c.cvNotes[next].status, c.cvNotes[next].first,
                          c.cvNotes[next].second);
            host.run(options.blockSize);
        }
        std::vector<std::pair<const char*, float>> controls = c.controls;
        controls.emplace_back("repeat", 0.0f);
        const Take               reference = playKeys(c.notes, controls, keyboardEdition, 160);
        const std::vector<float> played(host.left().begin() + options.blockSize, host.left().end());
        ASSERT_EQ(played.size(), reference.left.size());
        for (size_t n = 0; n < played.size(); ++n)
            ASSERT_EQ(played[n], reference.left[n]) << "frame " << n;
    }

    HostOptions options;
    options.uri = cvEdition;
    LilvHost host(options);
    host.activate();
    host.setFile(0, toneFile());
    host.run(options.blockSize);
    host.setCv("gate_cv", 1.0f);
    for (int b = 0; b < 20; ++b)
        host.run(options.blockSize);
    EXPECT_GT(peak(host.left(), 10 * options.blockSize, host.left().size()), 0.5);
}

// The factory presets set the controls and keep the file that plays.
TEST(TapedeckSampler, FactoryPresetsSetTheControlsAndKeepTheFile)
{
    LilvHost host(HostOptions{});
    host.activate();
    host.setFile(0, toneFile());
    host.run(256);
    std::vector<std::string> labels;  // the host's preset menu
    for (const Preset& preset : host.presets())
        labels.push_back(preset.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Looped", "One-shot"}));
    host.loadPreset("urn:tapedeck-bandstack:tapedeck#one-shot");
    EXPECT_EQ(host.control("gate_mode"), 1.0f);
    EXPECT_EQ(host.control("repeat"), 0.0f);
    host.getFile(0);
    host.note(10, true, 60);
    host.run(256);
    host.note(10, false, 60);  // a one-shot plays on after its note off
    for (int b = 0; b < 8; ++b)
        host.run(256);
    EXPECT_EQ(host.announcedFiles().back(), toneFile());
    EXPECT_GT(peak(host.left(), host.left().size() - 256, host.left().size()), 0.3);

    host.loadPreset("urn:tapedeck-bandstack:tapedeck#looped");
    EXPECT_EQ(host.control("use_file_loop"), 1.0f);
    EXPECT_EQ(host.control("release"), 200.0f);
}

// The calls a host makes on its audio thread (run, the worker's responses) over a session that
// plays notes, changes the file, restores a state through the worker and loads a preset make no
// file system call: the worker reads each file into memory and the player reads it there. The
// trap is first shown to catch the calls it is there for.
TEST(TapedeckLv2, TheAudioThreadMakesNoFileCall)
{
    if (RUNNING_ON_VALGRIND)
        GTEST_SKIP() << "valgrind has no seccomp filters";
    FileCallTrap& trap = FileCallTrap::shared();
    trap.forget();
    trap.run([] { ::close(::open("/dev/null", O_RDONLY)); });
    EXPECT_EQ(trap.trapped(), (std::vector<long>{SYS_openat, SYS_close}));
    trap.forget();

    const std::string tone = toneFile();
    const std::string noise = noiseFile();
    std::string       preset;
    {
        LilvHost other(HostOptions{});
        other.activate();
        other.setFile(0, demoLoopFile());
        other.run(256);
        preset = other.saveState();
    }

    HostOptions options;
    options.onAudioThread = [&](const std::function<void()>& calls) { trap.run(calls); };
    LilvHost host(options);
    host.activate();
    std::vector<size_t> starts;
    const auto          playFor = [&](uint32_t blocks) {
        starts.push_back(host.left().size());
        host.note(10, true, 60);
        for (uint32_t b = 0; b < blocks; ++b) {
            if (b == blocks / 2)
                host.note(20, true, 64);
            host.run(256);
        }
        host.note(0, false, 64);
        host.note(0, false, 60);
        host.run(256);
    };
    host.setFile(0, tone);
    host.run(256);
    playFor(40);
    const std::string state = host.saveState();
    host.setFile(100, noise);
    host.run(256);
    playFor(40);
    host.restoreState(state, true);
    host.run(256);
    playFor(40);
    host.restoreState(preset, true);
    host.run(256);
    playFor(40);

    EXPECT_TRUE(trap.trapped().empty()) << "first trapped call: " << trap.trapped().front();
    EXPECT_TRUE(host.errors().empty());
    EXPECT_EQ(host.announcedFiles(), (std::vector<std::string>{tone, noise, tone, demoLoopFile()}));
    for (size_t part = 0; part < starts.size(); ++part) {
        const auto from = host.left().begin() + static_cast<std::ptrdiff_t>(starts[part]);
        EXPECT_TRUE(hasSound(std::vector<float>(from, from + 40 * 256))) << "part " << part;
    }
}

// A file larger than the plug-in's limit is refused, with the limit in the message, and plays
// silence; one of the limit's size plays.
TEST(TapedeckLv2, AFileAboveTheLimitIsRefusedNamingIt)
{
    const std::string file = toneFile();
    const int64_t     size = static_cast<int64_t>(std::filesystem::file_size(file));
    for (const int64_t limit : {size - 1, size}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        HostOptions options;
        options.fileImageLimit = limit;
        LilvHost host(options);
        host.activate();
        host.setFile(0, file);
        host.run(256);
        host.note(0, true, 60);
        for (int b = 0; b < 8; ++b)
            host.run(256);
        if (limit >= size) {
            EXPECT_TRUE(host.errors().empty());
            EXPECT_TRUE(hasSound(host.left()));
            continue;
        }
        EXPECT_FALSE(hasSound(host.left()));
        ASSERT_EQ(host.errors().size(), 1u);
        EXPECT_NE(host.errors()[0].find(file), std::string::npos) << host.errors()[0];
        EXPECT_NE(host.errors()[0].find("limit of " + std::to_string(limit) + " bytes"), std::string::npos)
            << host.errors()[0];
        // GUI hosts hear the same words, the limit named, as the file's status.
        ASSERT_FALSE(host.announcedStatuses().empty());
        EXPECT_NE(host.errors()[0].find(host.announcedStatuses().back()), std::string::npos)
            << host.announcedStatuses().back();
        EXPECT_NE(host.announcedStatuses().back().find("limit of " + std::to_string(limit) + " bytes"),
                  std::string::npos);
    }
}

// A file rewritten after another instance read it is read again: the instance that chooses it
// then plays what the file holds now, as one that chooses a copy of the new contents does. The
// first instance keeps the version it read, and finds it again when activated anew after the
// other has let go of the rewritten one.
TEST(TapedeckLv2, AFileRewrittenIsReadAgain)
{
    const std::string name = absolute("rewritten.wav");
    std::filesystem::copy_file(toneFile(), name, std::filesystem::copy_options::overwrite_existing);
    const auto playing = [](LilvHost& host, const std::string& file) {
        host.activate();
        host.setFile(0, file);
        host.run(256);
        host.note(0, true, 60);
        for (int b = 0; b < 20; ++b)
            host.run(256);
    };
    LilvHost first(HostOptions{});
    playing(first, name);
    std::filesystem::copy_file(noiseFile(), name, std::filesystem::copy_options::overwrite_existing);
    {
        LilvHost again(HostOptions{});
        LilvHost copy(HostOptions{});
        playing(again, name);
        playing(copy, noiseFile());
        EXPECT_NE(again.left(), first.left());
        EXPECT_EQ(again.left(), copy.left());
        EXPECT_EQ(again.right(), copy.right());
    }

    first.deactivate();
    first.activate();
    const size_t from = first.left().size();
    first.note(0, true, 62);
    for (int b = 0; b < 20; ++b)
        first.run(256);
    EXPECT_TRUE(
        hasSound(std::vector<float>(first.left().begin() + static_cast<std::ptrdiff_t>(from), first.left().end())));
    EXPECT_TRUE(first.errors().empty());
}

}  // namespace
}  // namespace lv2test
