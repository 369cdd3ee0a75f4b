// A one-line progress bar on standard error, redrawn in place; silent when not on a terminal.
#pragma once

#include <chrono>
#include <cstdint>

namespace modhost {

class ProgressBar {
public:
    // Shown only when `enabled` (a terminal, a long render).
    ProgressBar(int64_t total, double sampleRate, bool enabled);

    void update(int64_t done);
    void finish();  // clears the line

private:
    int64_t                               total;
    double                                sampleRate;
    bool                                  enabled;
    bool                                  drawn = false;
    std::chrono::steady_clock::time_point lastDraw;
};

}  // namespace modhost
