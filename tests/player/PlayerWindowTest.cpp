// The sample window's reads as the file layer sees them, the shared pitch table, the file-name
// buffer and the floating-point mode: the player built from its sources, with its files in memory.
#include "CoreLibrary.h"
#include "MemoryFiles.h"
#include "PlayerHarness.h"
#include "WaveFixture.h"

#include "platform/FpuMode.h"
#include "tapedeck/FilePlayerModule.h"
#include "tapedeck/PitchTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace playertest {
namespace {

// A stereo 16-bit file in memory; returns its name.
std::string memoryWave(const WaveContent& wave)
{
    static int        counter = 0;
    const std::string name = "memory-" + std::to_string(++counter) + ".wav";
    memoryfiles::add(name, waveBytes(wave));
    return name;
}

// One read, where it started and how much it asked for, in frames of a stereo 16-bit file.
struct Refill {
    int64_t  frame;
    uint32_t frames;
    bool     operator==(const Refill& other) const { return frame == other.frame && frames == other.frames; }
};

std::ostream& operator<<(std::ostream& out, const Refill& r)
{
    return out << "{" << r.frame << ", " << r.frames << "}";
}

std::vector<Refill> refills()
{
    std::vector<Refill> found;
    for (const memoryfiles::Call& call : memoryfiles::log())
        if (call.kind == memoryfiles::Call::read)
            found.push_back(Refill{(call.position - dataStart) / 4, call.bytes / 4});
    return found;
}

// The positionings of the file, as byte offsets.
std::vector<int64_t> seeks()
{
    std::vector<int64_t> found;
    for (const memoryfiles::Call& call : memoryfiles::log())
        if (call.kind == memoryfiles::Call::seek)
            found.push_back(call.position);
    return found;
}

float rampLeft(int32_t frame, int32_t offset = 0)
{
    return sampleValue(frame + offset);
}

Inputs rewindAtStart(int32_t k, Inputs in = {})
{
    in.rewind = k == 0 ? 1.0f : 0.0f;
    return in;
}

TEST(Window, ForwardPlayReadsFromFrameZeroAndRunsOnAtTheSeam)
{
    const int32_t     frames = 3000;
    const std::string name = memoryWave(rampWave(frames));
    Player            player(coreLibrary());
    player.load(name);
    memoryfiles::log().clear();
    const auto out = player.run(frames + 200);
    for (int32_t k = 0; k < frames; ++k)
        ASSERT_EQ(out[k].left, rampLeft(k)) << "sample " << k;
    for (int32_t k = frames; k < frames + 200; ++k)
        ASSERT_EQ(out[k].left, 0.0f);
    EXPECT_EQ(refills(), (std::vector<Refill>{{0, 1024}, {1024, 1023}, {2047, 1023}})) << "no read past the end";
    EXPECT_TRUE(seeks().empty()) << "each read starts where the one before ended, as loading left the file";
    EXPECT_FLOAT_EQ(out[frames - 2].filePos, 1.0f);
    EXPECT_FLOAT_EQ(out[frames + 100].filePos, frames / (frames - 1.0f)) << "the frame count stays";
}

TEST(Window, TheFirstFetchInterpolatesFromFrameZero)
{
    const std::string name = memoryWave(rampWave(3000, 1000, 22050));
    Player            player(coreLibrary());
    player.load(name);
    memoryfiles::log().clear();
    const auto  out = player.run(2);
    const float a = rampLeft(0, 1000);
    const float b = rampLeft(1, 1000);
    EXPECT_EQ(out[0].left, a);
    EXPECT_EQ(out[1].left, towardZero(a + 0.5 * (b - a)));
    EXPECT_EQ(refills(), (std::vector<Refill>{{0, 1024}}));
}

TEST(Window, BackwardPlayReadsTheFramesUpToThePosition)
{
    const std::string name = memoryWave(rampWave(4001));
    Player            player(coreLibrary());
    player.set(Pin::pinDirection, 1);
    player.load(name);
    memoryfiles::log().clear();
    Inputs to3000;
    to3000.endAdj = 0.75f;
    const auto out = player.run(3001, [&](int32_t k) { return rewindAtStart(k, to3000); });
    for (int32_t k = 0; k <= 3000; ++k)
        ASSERT_EQ(out[k].left, rampLeft(3000 - k)) << "sample " << k;
    EXPECT_EQ(refills(), (std::vector<Refill>{{1978, 1024}, {955, 1023}, {0, 1023}}));
    EXPECT_EQ(seeks(), (std::vector<int64_t>{dataStart + 1978 * 4, dataStart + 955 * 4, dataStart}));
}

TEST(Window, BackwardFetchAtAFractionReadsFromFrameZero)
{
    const std::string name = memoryWave(rampWave(4097, 1000));
    Player            player(coreLibrary());
    player.set(Pin::pinDirection, 1);
    player.load(name);
    memoryfiles::log().clear();
    Inputs at;
    at.endAdj = 41.0f / 16384.0f;  // frame 10.25
    const auto  out = player.run(1, [&](int32_t k) { return rewindAtStart(k, at); });
    const float a = rampLeft(10, 1000);
    const float b = rampLeft(11, 1000);
    EXPECT_EQ(out[0].left, towardZero(a + 0.25 * (b - a)));
    EXPECT_EQ(refills(), (std::vector<Refill>{{0, 1024}}));
}

TEST(Window, PositionsOutsideTheFileAreSilentWithoutReading)
{
    WaveContent wave = rampWave(2000, 100);
    wave.withLoop = true;
    wave.loopStart = 0;
    wave.loopEnd = 2500;  // beyond the data
    const std::string name = memoryWave(wave);
    Player            player(coreLibrary(), true);
    player.set(Pin::pinUseFileLoop, 1);
    player.load(name);
    player.run(1990);
    memoryfiles::log().clear();
    const auto out = player.run(400);
    for (int32_t k = 10; k < 400; ++k)
        ASSERT_EQ(out[k].left, 0.0f) << "sample " << k;
    EXPECT_TRUE(memoryfiles::log().empty());

    // File Pos moves the position 19.99 frames before the file; Repeat On plays on from there.
    Inputs before;
    before.filePos = -0.01f;
    const auto early = player.run(20, before);
    for (const Outputs& o : early)
        ASSERT_EQ(o.left, 0.0f);
    EXPECT_TRUE(memoryfiles::log().empty());
}

// A header that claims more frames than follow it (a writer that could not go back to fill in the
// size): the player plays the frames there are, exactly as from a file whose header is right, with
// the same reads. Repeat On wraps at the last frame present instead of playing the claimed rest.
TEST(Window, AFileShorterThanItsHeaderPlaysAsTheFramesItHolds)
{
    WaveContent claiming = rampWave(3000);
    claiming.claimedExtraFrames = 500;
    const std::string shortName = memoryWave(claiming);
    const std::string exactName = memoryWave(rampWave(3000));
    for (const bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "Repeat On" : "Repeat Off");
        Player exact(coreLibrary(), repeat);
        exact.load(exactName);
        memoryfiles::log().clear();
        const auto                expected = exact.run(7000);
        const std::vector<Refill> expectedReads = refills();

        Player player(coreLibrary(), repeat);
        player.load(shortName);
        memoryfiles::log().clear();
        const auto out = player.run(7000);
        for (int32_t k = 0; k < 7000; ++k) {
            ASSERT_EQ(out[k].left, expected[k].left) << "sample " << k;
            ASSERT_EQ(out[k].filePos, expected[k].filePos) << "sample " << k;
            ASSERT_EQ(out[k].playLength, expected[k].playLength) << "sample " << k;
        }
        EXPECT_EQ(refills(), expectedReads);
        // Off: the last frame plays and play stops there. On: play goes on at the wrap.
        EXPECT_NE(out[repeat ? 3100 : 2999].left, 0.0f);
    }
}

TEST(Window, AnEarlierFileNeverShowsThrough)
{
    const std::string first = memoryWave(rampWave(3000, 20000));
    const std::string second = memoryWave(rampWave(10, 100));
    for (const int16_t direction : {0, 1}) {
        Player player(coreLibrary());
        player.load(first);
        player.run(2000);
        player.set(Pin::pinDirection, direction);
        player.load(second);
        // Forward from frame 0; reverse from the last frame, rewound.
        const auto out = player.run(12, [](int32_t k) { return rewindAtStart(k); });
        for (int32_t k = 0; k < 10; ++k) {
            const int32_t frame = direction == 0 ? k : 9 - k;
            ASSERT_EQ(out[k].left, rampLeft(frame, 100)) << "direction " << direction << ", sample " << k;
        }
        EXPECT_EQ(out[10].left, 0.0f);
    }
}

// A loop that ends beyond the data plays on past the last frame: towards silence, then silence.
TEST(Window, PastTheLastFrameComesSilence)
{
    const std::string first = memoryWave(rampWave(3000, 20000));
    WaveContent       wave = rampWave(10, 100, 22050);
    wave.withLoop = true;
    wave.loopEnd = 20;
    const std::string second = memoryWave(wave);
    Player            player(coreLibrary(), true);
    player.set(Pin::pinUseFileLoop, 1);
    player.load(first);
    player.run(2000);
    player.load(second);
    const auto  out = player.run(22);
    const float halfLast = towardZero(rampLeft(9, 100) * 0.5);
    EXPECT_EQ(out[19].left, towardZero(static_cast<double>(halfLast) * seamGain(9.5f)));
    EXPECT_EQ(out[20].left, 0.0f);
    EXPECT_EQ(out[21].left, 0.0f);
}

TEST(Window, TurningInsideTheWindowReadsNothing)
{
    const std::string name = memoryWave(rampWave(3000));
    Player            player(coreLibrary());
    player.load(name);
    player.run(500);
    memoryfiles::log().clear();
    player.set(Pin::pinDirection, 1);
    const auto out = player.run(400);
    EXPECT_EQ(out[399].left, rampLeft(101));
    EXPECT_TRUE(memoryfiles::log().empty());
}

TEST(PitchTableSharing, TheLastOpenedInstanceFreesTheTable)
{
    const int32_t before = tapedeck::PitchTable::instances();
    auto          unopened = modhost::Instance::create(coreLibrary(), {});
    unopened.reset();
    EXPECT_EQ(tapedeck::PitchTable::instances(), before);

    auto         first = std::make_unique<Player>(coreLibrary());
    const float* table = tapedeck::PitchTable::entries();
    ASSERT_NE(table, nullptr);
    auto second = std::make_unique<Player>(coreLibrary());
    EXPECT_EQ(tapedeck::PitchTable::entries(), table);
    EXPECT_EQ(tapedeck::PitchTable::instances(), before + 2);
    first.reset();
    EXPECT_EQ(tapedeck::PitchTable::entries(), table);
    second.reset();
    EXPECT_EQ(tapedeck::PitchTable::instances(), before);
    if (before == 0) {
        EXPECT_EQ(tapedeck::PitchTable::entries(), nullptr);
    }
}

// Both builds must play at the same speeds: the table's bits do not depend on the platform.
TEST(PitchTableSharing, EntriesAreTheSameOnEveryPlatform)
{
    Player       player(coreLibrary());
    const float* table = tapedeck::PitchTable::entries();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 0x1p-15f);
    EXPECT_EQ(table[128], 0x1p-10f);
    EXPECT_EQ(table[256], 0x1p-5f);
    EXPECT_EQ(table[384], 1.0f);
    EXPECT_EQ(table[512], 0x1p5f);
    uint32_t hash = 2166136261u;
    for (int32_t i = 0; i < tapedeck::PitchTable::entryCount; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &table[i], sizeof bits);
        for (int shift = 0; shift < 32; shift += 8)
            hash = (hash ^ ((bits >> shift) & 0xFF)) * 16777619u;
    }
    EXPECT_EQ(hash, 2624429779u);
}

TEST(FpuMode, TheCallersModeIsBackAfterEveryBlock)
{
    const std::string name = memoryWave(rampWave(3000));
    Player            player(coreLibrary());
    player.load(name);
    const platform::FpuMode before = platform::currentFpuMode();
    player.run(2000);
    const platform::FpuMode after = platform::currentFpuMode();
    EXPECT_EQ(after.x87Control, before.x87Control);
    // The control bits only: the exception flags are history, not mode.
    EXPECT_EQ(after.sseControl & ~0x3Fu, before.sseControl & ~0x3Fu);
}

// A flag raised under masked exceptions must not trap once a mode that unmasks it is applied: the
// switch clears it first. A division by zero raises one (whichever way the x87 divides).
TEST(FpuMode, ARaisedFlagIsClearedBeforeAModeUnmasksIt)
{
    const platform::FpuMode before = platform::currentFpuMode();
    platform::FpuMode       unmasked = before;
    unmasked.x87Control &= static_cast<uint16_t>(~0x0004u);  // zero divide
    __asm__ __volatile__(
        "fldz\n\tfld1\n\tfdivp\n\tfstp %%st(0)\n\t"
        "fld1\n\tfldz\n\tfdivp\n\tfstp %%st(0)"
        :
        :
        : "st");
    uint16_t status = 0;
    __asm__ __volatile__("fnstsw %0" : "=a"(status));
    ASSERT_NE(status & 0x0004, 0) << "no zero-divide flag to begin with";
    platform::applyFpuMode(unmasked);
    __asm__ __volatile__("fnstsw %0" : "=a"(status));
    platform::applyFpuMode(before);
    EXPECT_EQ(status & 0x0004, 0);
}

// A host that copies file names of 300 characters without a terminating zero.
int32_t MODULE_CDECL unterminatedHost(void*, int32_t opcode, int32_t, int32_t value, void* ptr, float)
{
    if (opcode == static_cast<int32_t>(host::HostOpcode::getPinCount))
        return 16;
    if (opcode == static_cast<int32_t>(host::HostOpcode::getPinText) && ptr)
        std::memset(ptr, 'a', static_cast<size_t>(value));
    return 0;
}

TEST(FileName, ANameFillingTheWholeBufferIsRefused)
{
    const std::string cut(299, 'a');
    memoryfiles::add(cut, waveBytes(rampWave(100)));
    memoryfiles::opened().clear();

    auto*                           record = makeCoreModule(0, 1, &unterminatedHost, 0);
    auto*                           module = static_cast<tapedeck::FilePlayerModule*>(record->object);
    std::vector<std::vector<float>> buffers(16, std::vector<float>(64, 0.0f));
    for (int32_t pin = 0; pin < 16; ++pin) {
        host::PinDescription d{};
        ASSERT_TRUE(module->getPinProperties(pin, &d));
        if (d.datatype == host::datatypeSignal) {
            float* address = buffers[pin].data();
            std::memcpy(d.variable, &address, sizeof address);
        }
    }
    record->dispatcher(record, static_cast<int32_t>(host::factory::DispatcherOpcode::open), 0, 0, nullptr, 0.0f);
    for (int32_t pin : {0, 2}) {
        host::ModuleEvent event{0, host::eventPinStatus, 2, 0, static_cast<uintptr_t>(pin)};
        record->event(record->object, &event);
    }
    std::fill(buffers[Pin::pinGate].begin(), buffers[Pin::pinGate].end(), 1.0f);
    std::fill(buffers[Pin::pinPitch].begin(), buffers[Pin::pinPitch].end(), 0.5f);
    std::fill(buffers[Pin::pinEndAdj].begin(), buffers[Pin::pinEndAdj].end(), 1.0f);
    record->process(record->object, 0, 64);
    EXPECT_TRUE(memoryfiles::opened().empty());
    for (float v : buffers[Pin::pinOutputL])
        EXPECT_EQ(v, 0.0f);
    const auto close = static_cast<int32_t>(host::factory::DispatcherOpcode::close);
    EXPECT_EQ(record->dispatcher(record, close, 0, 0, nullptr, 0.0f), 1);
}

}  // namespace
}  // namespace playertest
