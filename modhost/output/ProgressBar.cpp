/*
 * Draws the share done as a bar, a percentage and seconds, returning to the start of the line each
 * time, until finish() blanks it.
 */
#include "modhost/output/ProgressBar.h"

#include <cstdio>
#include <string>

namespace modhost {

namespace {

constexpr int barWidth = 40;

}  // namespace

ProgressBar::ProgressBar(int64_t total, double sampleRate, bool enabled)
    : total(total), sampleRate(sampleRate), enabled(enabled)
{
}

void ProgressBar::update(int64_t done)
{
    if (!enabled)
        return;
    // Redrawing costs more than rendering a block; ten times a second is enough to look alive.
    const auto now = std::chrono::steady_clock::now();
    // The first call and one that reaches the total skip the time limit, so the bar appears at
    // once and its end is shown.
    if (drawn && now - lastDraw < std::chrono::milliseconds(100) && done < total)
        return;
    lastDraw = now;
    drawn = true;
    const double      fraction = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    // Rounded down: 30 of 80 fills 15 of the 40 cells and reads 37%.
    const int         filled = static_cast<int>(fraction * barWidth);
    const std::string bar =
        std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(barWidth - filled), '.');
    std::fprintf(stderr, "\r[%s] %3d%%  %.1f / %.1f s", bar.c_str(), static_cast<int>(fraction * 100.0),
                 static_cast<double>(done) / sampleRate, static_cast<double>(total) / sampleRate);
    std::fflush(stderr);
}

void ProgressBar::finish()
{
    // Pads an empty string to 70 columns to overwrite the bar.
    if (drawn)
        std::fprintf(stderr, "\r%*s\r", barWidth + 30, "");
    drawn = false;
}

}  // namespace modhost
