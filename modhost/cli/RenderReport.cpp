/*
 * Formats the measured levels of a render or playback as text for standard error. warnClipping
 * lists the clipped channels and passes one message to warn, or stays quiet when there are none;
 * printSummary joins the peaks and RMS values of the channels into one line. Both index the
 * LevelMeter by the patch's channels, so the two must match.
 */
#include "modhost/cli/RenderReport.h"

#include <cmath>
#include <cstdio>

namespace modhost {

namespace {

std::string levels(double db)
{
    char text[16];
    // An infinite level, as silence has in dB, is spelled out here instead of being left to
    // printf's own wording.
    if (std::isinf(db))
        std::snprintf(text, sizeof text, "-inf");
    else
        std::snprintf(text, sizeof text, "%.1f", db);
    return text;
}

// "channel 1 (eqL.Output) 6 samples, peak +0.7 dBFS" for every channel that clipped.
std::string clippedChannels(const BoundPatch& patch, const LevelMeter& meter)
{
    std::string text;
    for (size_t c = 0; c < patch.channels.size(); ++c) {
        if (meter.clipped(c) == 0)
            continue;
        char line[128];
        // Only the numbers go through the fixed buffer; the label, of any length, is joined on as
        // a string. This part closes the bracket opened before the label.
        std::snprintf(line, sizeof line, ") %lld sample%s, peak %+.1f dBFS", static_cast<long long>(meter.clipped(c)),
                      meter.clipped(c) == 1 ? "" : "s", meter.peakDb(c));
        text += (text.empty() ? "" : "; ") + std::string("channel ") + std::to_string(c + 1) + " (" +
                patch.channels[c].label + line;
    }
    return text;
}

}  // namespace

void warn(const std::string& message)
{
    std::fprintf(stderr, "modhost: warning: %s\n", message.c_str());
}

void warnClipping(const std::string& target, const BoundPatch& patch, const LevelMeter& meter)
{
    const std::string clipped = clippedChannels(patch, meter);
    // A float file can keep values above full scale, so its wording differs from that of the other
    // formats.
    if (!clipped.empty())
        warn(target + ": " +
             (patch.format == SampleFormat::float32 ? "beyond full scale, which a player clips: "
                                                    : "clipped at full scale: ") +
             clipped + "; lower the level with [output] gain_db = -3 or normalize = -1.0");
}

void printSummary(const std::string& label, const BoundPatch& patch, int64_t frames, const LevelMeter& meter,
                  const std::string& applied, const std::string& tail)
{
    const double seconds = static_cast<double>(frames) / patch.sampleRate;
    std::string  peak, rms;
    for (size_t c = 0; c < patch.channels.size(); ++c) {
        peak += (c ? "/" : "") + levels(meter.peakDb(c));
        rms += (c ? "/" : "") + levels(meter.rmsDb(c));
    }
    // The temporary with the comma lives until fprintf returns, so its c_str() is valid there.
    std::fprintf(stderr, "%s: %.2f s, %zu channel%s, peak %s dBFS, RMS %s dBFS, %s%s\n", label.c_str(), seconds,
                 patch.channels.size(), patch.channels.size() == 1 ? "" : "s", peak.c_str(), rms.c_str(),
                 applied.empty() ? "" : (applied + ", ").c_str(), tail.c_str());
}

std::string gainText(double db)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f dB", db);
    return text;
}

}  // namespace modhost
