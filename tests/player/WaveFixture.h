// WAVE files written byte by byte for the player's tests, and the values the player makes of
// their samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace playertest {

struct WaveContent {
    int32_t              channels = 2;
    int32_t              bits = 16;  // 16 or 24
    int32_t              sampleRate = 44100;
    std::vector<int32_t> left;              // integer sample values, one per frame
    std::vector<int32_t> right;             // stereo only
    bool                 withLoop = false;  // a smpl chunk after the data, with one loop
    int32_t              loopStart = 0;
    int32_t              loopEnd = 0;
    int32_t              claimedExtraFrames = 0;  // the data chunk claims this many frames more than it holds
};

// The file: RIFF header, a 16-byte fmt chunk, the data chunk, then the optional smpl chunk. The
// first frame starts at byte 44.
std::vector<uint8_t> waveBytes(const WaveContent& wave);
constexpr int64_t    dataStart = 44;

// A ramp: frame n holds n + offset on the left and -(n + offset) on the right.
WaveContent rampWave(int32_t frames, int32_t offset = 0, int32_t sampleRate = 44100);

// A file in the working folder, removed again with the object.
class TempWave {
public:
    explicit TempWave(const WaveContent& wave);
    ~TempWave();
    TempWave(const TempWave&) = delete;
    TempWave&          operator=(const TempWave&) = delete;
    const std::string& path() const { return name; }

private:
    std::string name;
};

// x rounded toward zero to single precision, as the player rounds while it plays.
float towardZero(double x);
// The float the player makes of a sample value: 16-bit v times 2^-15 (1 + 2^-14), 24-bit times
// 2^-23 (1 + 2^-22), rounded toward zero.
float sampleValue(int32_t v, int32_t bits = 16);
// The seam gain 0.75 + 0.00025 d, as the player computes it in single precision.
float seamGain(float d);
// The gain Repeat On applies at position p with loop bounds lo and hi: it dips within 1000
// frames of the start of the file and of either bound.
float gainAt(double p, double lo, double hi);

}  // namespace playertest
