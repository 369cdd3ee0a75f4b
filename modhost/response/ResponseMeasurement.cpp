#include "modhost/response/ResponseMeasurement.h"

#include "modhost/render/Renderer.h"
#include "modhost/response/Fft.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace modhost {

namespace {

constexpr double lowestHz = 20.0;
constexpr size_t longestRecording = size_t{1} << 22;
// Below this fraction of the peak (-200 dB) what is left of the recording cannot move a point of
// the curve by a thousandth of a decibel.
constexpr double quietFraction = 1e-10;
// Octaves from a mark to its extra points, on either side.
constexpr double markOffsets[] = {0.00001, 0.00003, 0.0001, 0.0003, 0.001, 0.003, 0.01, 0.03, 0.1, 0.2};

int32_t firstSignalPin(const Instance& instance, int32_t direction)
{
    for (const PinInfo& pin : instance.pins())
        if (pin.direction == direction && pin.datatype == host::datatypeSignal)
            return pin.index;
    return -1;
}

// The impulse response, recorded until it has died away.
std::vector<float> recordImpulseResponse(BoundPatch& patch, int32_t input, int32_t output)
{
    BoundModule& module = patch.modules.front();
    for (PinFeed& feed : module.feeds) {
        if (feed.pin != input)
            continue;
        feed.kind = PinFeed::Kind::signalAutomation;
        feed.automation = Automation({{0, 1.0}, {1, 0.0}}, Ramp::step);  // 10 V for one sample
        feed.status = host::pinStatusRunning;
    }
    size_t shortest = 1;
    while (static_cast<double>(shortest) < 2.0 * patch.sampleRate)
        shortest <<= 1;
    const size_t quietLength = static_cast<size_t>(patch.sampleRate / 2.0);
    patch.frames = static_cast<int64_t>(std::max(shortest, longestRecording));
    patch.untilSilent = false;
    patch.channels = {WrittenChannel{{MixTerm{OutputChannel{0, output}}}, ""}};

    // Thrown by the sink to end the render once the response has died away.
    struct DiedAway {};
    std::vector<float> response;
    float              peak = 0.0f;
    size_t             loudEnd = 0;  // one past the last sample above quietFraction of the peak
    try {
        render(patch, [&](const float* samples, int32_t frames) {
            for (int32_t i = 0; i < frames; ++i) {
                const float magnitude = std::fabs(samples[i]);
                peak = std::max(peak, magnitude);
                if (magnitude > quietFraction * peak)
                    loudEnd = response.size() + static_cast<size_t>(i) + 1;
            }
            response.insert(response.end(), samples, samples + frames);
            if (response.size() >= shortest && response.size() - loudEnd >= quietLength)
                throw DiedAway{};
        });
    } catch (const DiedAway&) {
    }
    return response;
}

// The response's transform at `hz`, summed directly: exact where bins would only be interpolated.
double magnitudeAt(const std::vector<float>& response, double hz, double sampleRate)
{
    const double         w = -2.0 * std::acos(-1.0) * hz / sampleRate;
    std::complex<double> sum = 0.0;
    // The phase is set afresh every few thousand samples, so that rounding does not accumulate.
    constexpr size_t           stretch = 4096;
    const std::complex<double> step = std::polar(1.0, w);
    for (size_t start = 0; start < response.size(); start += stretch) {
        std::complex<double> phase = std::polar(1.0, w * static_cast<double>(start));
        const size_t         end = std::min(response.size(), start + stretch);
        for (size_t n = start; n < end; ++n) {
            sum += static_cast<double>(response[n]) * phase;
            phase *= step;
        }
    }
    return std::abs(sum);
}

double decibels(double magnitude)
{
    return 20.0 * std::log10(std::max(magnitude, 1e-12));
}

// The tip of a peak or notch between `low` and `high`, where `dbAt` has one extremum (a minimum
// when `lowest`), found by golden-section search: the module's float coefficients put a needle's
// tip a little away from the frequency its pins give, by more than the needle is wide.
template <typename Level>
std::pair<double, double> tipBetween(double low, double high, bool lowest, const Level& dbAt)
{
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    const double sign = lowest ? 1.0 : -1.0;
    double       a = low, b = high;
    double       c = b - ratio * (b - a), d = a + ratio * (b - a);
    double       fc = sign * dbAt(c), fd = sign * dbAt(d);
    while (b - a > 1e-7 * a) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - ratio * (b - a);
            fc = sign * dbAt(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + ratio * (b - a);
            fd = sign * dbAt(d);
        }
    }
    const double f = (a + b) / 2.0;
    return {f, dbAt(f)};
}

}  // namespace

int32_t responseInputPin(const Instance& instance)
{
    return firstSignalPin(instance, host::pinInput);
}

int32_t responseOutputPin(const Instance& instance)
{
    return firstSignalPin(instance, host::pinOutput);
}

ResponseCurve measureResponse(BoundPatch& patch, const std::vector<ResponseMark>& marks, int points)
{
    const int32_t input = responseInputPin(*patch.modules.front().instance);
    const int32_t output = responseOutputPin(*patch.modules.front().instance);

    // 1. The impulse response (10 V in for one sample), the module running as in a render.
    const std::vector<float> response = recordImpulseResponse(patch, input, output);
    ResponseCurve            curve;
    curve.sampleRate = patch.sampleRate;
    curve.silent = std::all_of(response.begin(), response.end(), [](float y) { return y == 0.0f; });

    // 2. Its spectrum, read at logarithmic frequencies between the bins.
    size_t length = 1;
    while (length < response.size())
        length <<= 1;
    std::vector<std::complex<double>> spectrum(response.begin(), response.end());
    spectrum.resize(length);
    fft(spectrum);
    const double                           low = lowestHz, high = patch.sampleRate / 2.0;
    const double                           binWidth = patch.sampleRate / static_cast<double>(length);
    std::vector<std::pair<double, double>> read;  // (Hz, dB)
    for (int i = 0; i < points; ++i) {
        const double f = low * std::pow(high / low, static_cast<double>(i) / (points - 1));
        const double bin = f / binWidth;
        const size_t k = std::min(static_cast<size_t>(bin), length / 2 - 1);
        const double t = bin - static_cast<double>(k);
        read.emplace_back(f, decibels(std::abs(spectrum[k]) * (1.0 - t) + std::abs(spectrum[k + 1]) * t));
    }

    // 3. Around every mark, points read from the recording itself.
    for (const ResponseMark& mark : marks) {
        if (!(mark.hz >= low && mark.hz <= high))
            continue;
        curve.marks.push_back(mark);
        const auto          dbAt = [&](double f) { return decibels(magnitudeAt(response, f, patch.sampleRate)); };
        std::vector<double> around = {mark.hz};
        for (double octaves : markOffsets) {
            around.push_back(mark.hz * std::exp2(-octaves));
            around.push_back(mark.hz * std::exp2(octaves));
        }
        std::sort(around.begin(), around.end());
        around.erase(std::remove_if(around.begin(), around.end(), [&](double f) { return f < low || f > high; }),
                     around.end());
        std::vector<std::pair<double, double>> cluster;
        for (double f : around)
            cluster.emplace_back(f, dbAt(f));
        // A needle's tip lies between the neighbours of the cluster's lowest or highest point,
        // when that point is not at the cluster's edge.
        const auto byLevel = [](const auto& x, const auto& y) { return x.second < y.second; };
        const auto lowestPoint = std::min_element(cluster.begin(), cluster.end(), byLevel);
        const auto highestPoint = std::max_element(cluster.begin(), cluster.end(), byLevel);
        for (const auto& [extreme, lowest] : {std::pair{lowestPoint, true}, std::pair{highestPoint, false}})
            if (extreme != cluster.begin() && extreme + 1 != cluster.end())
                read.push_back(tipBetween((extreme - 1)->first, (extreme + 1)->first, lowest, dbAt));
        read.insert(read.end(), cluster.begin(), cluster.end());
    }
    std::sort(read.begin(), read.end());
    for (const auto& [f, db] : read) {
        curve.frequencies.push_back(f);
        curve.magnitudesDb.push_back(db);
    }
    std::sort(curve.marks.begin(), curve.marks.end(),
              [](const ResponseMark& a, const ResponseMark& b) { return a.hz < b.hz; });
    return curve;
}

}  // namespace modhost
