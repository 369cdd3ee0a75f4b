// The sample window: 1024 frames per channel of the file held in memory, from which the engine
// reads the stereo frame at a fractional position, interpolated linearly between two neighbouring
// frames. Refills read from the file in the direction of play; one that runs on past the window's
// edge keeps the frame at the seam by copying its slot instead of reading it again.
#pragma once

#include <cstdint>

namespace tapedeck {

class WaveFile;

class SampleWindow {
public:
    static constexpr int32_t windowFrames = 1024;

    SampleWindow() = default;
    ~SampleWindow();
    SampleWindow(const SampleWindow&) = delete;
    SampleWindow& operator=(const SampleWindow&) = delete;

    // At open: the slots of both channels, zeroed. A second open keeps the slots it has.
    void allocate();
    bool allocated() const { return windowL && windowR; }
    // After a file change the window covers nothing; the slots keep their contents.
    void empty();

    // The frames the window holds as of now: what the engine reads, sample by sample, until the
    // next refill.
    struct Frames {
        const float* windowL;
        const float* windowR;
        double       windowStart;
        double       windowEnd;

        // Positions p with windowStart <= p < windowEnd are served without reading the file.
        bool holds(double p) const { return windowStart <= p && p < windowEnd; }

        // The frame at p, which they hold: slot n and its partner n + 1, f of the way between.
        void at(double p, float* left, float* right) const
        {
            const double  d = p - windowStart;
            const int32_t n = static_cast<int32_t>(d);
            const double  f = d - n;
            *left = static_cast<float>(windowL[n] + (windowL[n + 1] - windowL[n]) * f);
            *right = static_cast<float>(windowR[n] + (windowR[n + 1] - windowR[n]) * f);
        }
    };
    Frames frames() const { return Frames{windowL, windowR, double(windowStart), double(windowEnd)}; }

    // Refill so that the window holds frame h, forward from it or backward up to it. Both answer
    // false when the file delivered nothing; the window then covers what it covered before.
    bool refillForward(WaveFile& file, int32_t h);
    bool refillBackward(WaveFile& file, int32_t h);

private:
    // Slot j holds frame windowStart + j. The window never covers more than 1023 frames, so the
    // partner slot of every covered frame lies inside the buffers.
    float*  windowL = nullptr;
    float*  windowR = nullptr;
    int32_t windowStart = 0;
    int32_t windowEnd = 0;

    // True while slot 1023 holds frame windowEnd, read from the file: only then may a forward
    // refill at windowEnd keep that frame instead of reading it again.
    bool seamHeld = false;
};

}  // namespace tapedeck
