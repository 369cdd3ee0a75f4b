/*
 * Turns a measured curve into an SVG plot or a CSV table on a stream. For the plot, the dB range
 * is chosen first, since the mapping from dB to pixels depends on it; grid, labels, frame,
 * captions and curve then follow in that order, which is also the order they are painted in, so
 * the curve lies on top.
 */
#include "modhost/render/ResponsePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace modhost {

namespace {

constexpr double width = 860, height = 480;
constexpr double left = 72, right = 24, top = 48, bottom = 64;
// The plot area comes to 764 by 368 units inside the margins.
constexpr double plotWidth = width - left - right, plotHeight = height - top - bottom;

// `format` must take exactly one double; text beyond 31 characters is cut off.
std::string number(double value, const char* format = "%.2f")
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Works byte by byte, and UTF-8 passes through whole because its multi-byte sequences contain none
// of these four characters.
std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// 500 gives "500" and 2000 gives "2k".
std::string frequencyLabel(double f)
{
    return f >= 1000.0 ? number(f / 1000.0, "%gk") : number(f, "%g");
}

// The dB range: whole steps around the curve, at least 24 dB tall, never below -120 dB.
struct Range {
    double low, high, step;
};

Range rangeOf(const ResponseCurve& curve)
{
    // Starting both at zero keeps the 0 dB line in every range.
    double lo = 0.0, hi = 0.0;
    for (double db : curve.magnitudesDb) {
        // The limit of -120 applies before the step of room is added, so a very deep curve gets a
        // range that starts at -132.
        lo = std::min(lo, std::max(db, -120.0));
        hi = std::max(hi, db);
    }
    // A curve from -30.5 to 3 dB spans 33.5, takes steps of 6, rounds out to -36 and 6, and with
    // the room ends as -42 to 12.
    const double step = hi - lo > 72.0 ? 12.0 : 6.0;
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;
    // A step of room below and above, so the curve never runs along the frame.
    lo -= step;
    hi += step;
    // Grows downwards first, then upwards: a flat 0 dB curve arrives here as -6 to 6 and leaves as
    // -12 to 12.
    while (hi - lo < 24.0) {
        lo -= step;
        if (hi - lo < 24.0)
            hi += step;
    }
    return {lo, hi, step};
}

}  // namespace

void writeResponseSvg(std::ostream& out, const ResponseCurve& curve, const std::string& title)
{
    const double fLow = 20.0, fHigh = curve.sampleRate / 2.0;
    const Range range = rangeOf(curve);
    // Equal ratios take equal widths: with a top of 22050 Hz, 20 Hz falls on x = 72, 200 Hz near
    // 323 and the top on 836.
    const auto x = [&](double f) { return left + plotWidth * std::log10(f / fLow) / std::log10(fHigh / fLow); };
    // SVG's y grows downwards, hence the distance from range.high. Values outside the range are
    // held at the frame.
    const auto y = [&](double db) {
        return top + plotHeight * (range.high - std::clamp(db, range.low, range.high)) / (range.high - range.low);
    };

    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    out << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    out << "<text x=\"" << width / 2 << "\" y=\"28\" text-anchor=\"middle\" font-size=\"15\">" << escape(title)
        << "</text>\n";

    // Grid: 1, 2 and 5 of every decade, and every step of dB.
    out << "<g stroke=\"#d8d8d8\" stroke-width=\"1\">\n";
    // Labels are gathered during the grid loops but written after the group closes, so they don't
    // inherit its grey stroke.
    std::string labels;
    // Starting at 10 is what yields the lines at 20 and 50; 10 itself is skipped as below fLow.
    for (double decade = 10.0; decade < fHigh; decade *= 10.0) {
        for (double m : {1.0, 2.0, 5.0}) {
            const double f = decade * m;
            if (f < fLow || f > fHigh)
                continue;
            out << "<line x1=\"" << number(x(f)) << "\" y1=\"" << top << "\" x2=\"" << number(x(f)) << "\" y2=\""
                << top + plotHeight << "\"/>\n";
            labels += "<text x=\"" + number(x(f)) + "\" y=\"" + number(top + plotHeight + 18) +
                      "\" text-anchor=\"middle\">" + frequencyLabel(f) + "</text>\n";
        }
    }
    // The limits are whole multiples of the step, so db hits 0.0 exactly and the comparisons that
    // single out the zero line hold.
    for (double db = range.low; db <= range.high + 1e-9; db += range.step) {
        out << "<line x1=\"" << left << "\" y1=\"" << number(y(db)) << "\" x2=\"" << left + plotWidth << "\" y2=\""
            << number(y(db)) << "\"" << (db == 0.0 ? " stroke=\"#999999\"" : "") << "/>\n";
        labels += "<text x=\"" + number(left - 8) + "\" y=\"" + number(y(db) + 4) + "\" text-anchor=\"end\">" +
                  (db == 0.0 ? std::string("0") : number(db, "%+g")) + "</text>\n";
    }
    out << "</g>\n" << labels;
    out << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << plotWidth << "\" height=\"" << plotHeight
        << "\" fill=\"none\" stroke=\"black\"/>\n";
    out << "<text x=\"" << left + plotWidth / 2 << "\" y=\"" << height - 16
        << "\" text-anchor=\"middle\">Frequency (Hz)</text>\n";
    out << "<text transform=\"translate(20 " << top + plotHeight / 2
        << ") rotate(-90)\" text-anchor=\"middle\">Magnitude (dB)</text>\n";

    out << "<polyline fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"2\" points=\"";
    // Both vectors are read by one index, so they must be equally long.
    for (size_t i = 0; i < curve.frequencies.size(); ++i)
        out << (i ? " " : "") << number(x(curve.frequencies[i])) << "," << number(y(curve.magnitudesDb[i]));
    out << "\"/>\n</svg>\n";
}

void writeResponseCsv(std::ostream& out, const ResponseCurve& curve)
{
    // The table carries the measured dB values without the plot's clamping.
    out << "frequency_hz,magnitude_db\n";
    for (size_t i = 0; i < curve.frequencies.size(); ++i)
        out << number(curve.frequencies[i], "%.3f") << "," << number(curve.magnitudesDb[i], "%.4f") << "\n";
}

}  // namespace modhost
