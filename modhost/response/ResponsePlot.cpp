/*
 * Draws a measured curve as an SVG picture or lists its points as CSV. For the picture, the title
 * is broken into lines and the marks are put in label rows before anything is written, because
 * their counts decide where the plot's frame starts and how tall the picture is. The dB scale
 * comes from the curve's own levels, and two lambdas turn hertz and decibels into pixels for grid,
 * marks and curve alike. Elements are written back to front, so the curve lies on top. The curve's
 * two vectors must be equally long and its marks ascending in frequency.
 */
#include "modhost/response/ResponsePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace modhost {

namespace {

constexpr double width = 860, plotHeight = 368;
// There is no fixed top margin, since it grows with the title lines and label rows; the plot
// itself is 860 - 72 - 24 = 764 px wide.
constexpr double left = 72, right = 24, bottom = 64;
constexpr double plotWidth = width - left - right;
constexpr double titleLineHeight = 20, markRowHeight = 14;
// At 15 px a title line of this many characters fits the picture's width.
constexpr size_t titleLineLength = 100;
// A mark's label at 11 px: about this wide per character; labels that would overlap go to the next
// of up to three rows.
constexpr double markCharacterWidth = 6.2;
constexpr int    markRows = 3;

std::string number(double value, const char* format = "%.2f")
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Works character by character on the input, so the ampersand of an entity just written is not
// escaped again.
std::string escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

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
    // Starting both at 0 keeps the 0 dB line in the picture even when the whole curve lies above
    // or below it.
    double lo = 0.0, hi = 0.0;
    for (double db : curve.magnitudesDb) {
        // A silent point is stored as -240 dB; counting it as -120 keeps it from squeezing the
        // rest of the curve flat.
        lo = std::min(lo, std::max(db, -120.0));
        hi = std::max(hi, db);
    }
    const double step = hi - lo > 72.0 ? 12.0 : 6.0;
    // Both ends become multiples of the step: a curve from -9.5 to 3.2 dB gets -12 to 6, and -18
    // to 12 with the room added below.
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;
    // A step of room below and above, so the curve never runs along the frame.
    lo -= step;
    hi += step;
    // Grows downwards first, then upwards if still too short: a flat 0 dB curve goes from -6..6 to
    // -12..6 and ends at -12..12.
    while (hi - lo < 24.0) {
        lo -= step;
        if (hi - lo < 24.0)
            hi += step;
    }
    return {lo, hi, step};
}

// The title in lines that fit the width, broken after the commas between settings.
std::vector<std::string> titleLines(const std::string& title)
{
    std::vector<std::string> lines;
    std::string              line;
    size_t                   start = 0;
    while (start < title.size()) {
        size_t            comma = title.find(", ", start);
        const size_t      end = comma == std::string::npos ? title.size() : comma + 2;
        const std::string piece = title.substr(start, end - start);
        // The extra 1 allows for the space that ends a piece, which is trimmed when the line is
        // stored. A single piece longer than the limit is not split and gets a line of its own.
        if (!line.empty() && line.size() + piece.size() > titleLineLength + 1) {
            lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
            line.clear();
        }
        line += piece;
        start = end;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string hzLabel(double f)
{
    return f >= 1000.0 ? number(f / 1000.0, "%.3g kHz") : number(f, "%.3g Hz");
}

struct PlacedMark {
    double      x;
    double      labelX;  // kept inside the picture
    std::string label;
    int         row;
};

// Each label in the first row where it clears the one before it.
std::vector<PlacedMark> placeMarks(const std::vector<ResponseMark>& marks, const std::function<double(double)>& x)
{
    std::vector<PlacedMark> placed;
    double                  rowEnd[markRows];
    std::fill(rowEnd, rowEnd + markRows, -1e9);
    for (const ResponseMark& mark : marks) {
        const std::string label = mark.label + " " + hzLabel(mark.hz);
        const double      half = markCharacterWidth * static_cast<double>(label.size()) / 2.0;
        const double      at = x(mark.hz);
        // The centre moves inwards near an edge while the dashed line stays at the true frequency.
        // std::clamp needs its lower bound not above the upper one, which holds for labels up to
        // 138 characters.
        const double      labelX = std::clamp(at, half + 2, width - half - 2);
        int               row = 0;
        // Stops at the last row, which takes the label even if it overlaps there. With 6 px of
        // clearance, two 10-character labels at 100 and 120 are 62 px wide: the first covers 69 to
        // 131, so the second, starting at 89, goes to the next row.
        while (row + 1 < markRows && rowEnd[row] + 6 > labelX - half)
            ++row;
        rowEnd[row] = labelX + half;
        placed.push_back(PlacedMark{at, labelX, label, row});
    }
    return placed;
}

}  // namespace

void writeResponseSvg(std::ostream& out, const ResponseCurve& curve, const std::string& title)
{
    const double fLow = 20.0, fHigh = curve.sampleRate / 2.0;
    const Range  range = rangeOf(curve);
    // Equal frequency ratios take equal widths: 20 Hz falls on the left edge and half the sample
    // rate on the right. The rate must be above 40 Hz, or the divisor is zero or negative.
    const auto   x = [&](double f) { return left + plotWidth * std::log10(f / fLow) / std::log10(fHigh / fLow); };
    const std::vector<std::string> lines = titleLines(title);
    const std::vector<PlacedMark>  marks = placeMarks(curve.marks, x);
    int                            rows = 0;
    for (const PlacedMark& mark : marks)
        rows = std::max(rows, mark.row + 1);
    const double marksTop = 12 + titleLineHeight * static_cast<double>(lines.size());
    // One title line and one label row give marksTop 32, top 62 and a height of 494.
    const double top = marksTop + markRowHeight * rows + 16;
    const double height = top + plotHeight + bottom;
    const auto   y = [&](double db) {
        return top + plotHeight * (range.high - std::clamp(db, range.low, range.high)) / (range.high - range.low);
    };

    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    out << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    for (size_t i = 0; i < lines.size(); ++i)
        out << "<text x=\"" << width / 2 << "\" y=\"" << 28 + titleLineHeight * static_cast<double>(i)
            << "\" text-anchor=\"middle\" font-size=\"15\">" << escape(lines[i]) << "</text>\n";

    // Grid: 1, 2 and 5 of every decade, and every step of dB.
    out << "<g stroke=\"#d8d8d8\" stroke-width=\"1\">\n";
    // Collected apart and written after the grid's group is closed, because text inside it would
    // inherit the grey stroke.
    std::string labels;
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
    // The low end and the step are whole numbers, so the sum reaches 0 exactly and the comparisons
    // with 0.0 below find the line to darken.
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

    // Each band's centre or corner: a dashed line through the plot, its name and frequency above.
    for (const PlacedMark& mark : marks) {
        out << "<line x1=\"" << number(mark.x) << "\" y1=\"" << top << "\" x2=\"" << number(mark.x) << "\" y2=\""
            << top + plotHeight << "\" stroke=\"#d07000\" stroke-width=\"1\" stroke-dasharray=\"4 3\"/>\n";
        out << "<text x=\"" << number(mark.labelX) << "\" y=\"" << number(marksTop + markRowHeight * (mark.row + 1))
            << "\" text-anchor=\"middle\" font-size=\"11\" fill=\"#a05000\">" << escape(mark.label) << "</text>\n";
    }

    out << "<polyline fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"2\" points=\"";
    for (size_t i = 0; i < curve.frequencies.size(); ++i)
        out << (i ? " " : "") << number(x(curve.frequencies[i])) << "," << number(y(curve.magnitudesDb[i]));
    out << "\"/>\n</svg>\n";
}

void writeResponseCsv(std::ostream& out, const ResponseCurve& curve)
{
    out << "frequency_hz,magnitude_db\n";
    // Levels are written as measured, without the limits the picture's scale puts on them.
    for (size_t i = 0; i < curve.frequencies.size(); ++i)
        out << number(curve.frequencies[i], "%.3f") << "," << number(curve.magnitudesDb[i], "%.4f") << "\n";
}

}  // namespace modhost
