/*
 * Measures a module by playing a one-sample impulse through it and reading the spectrum of what
 * comes out. The pin lookups tell measureResponse which feed to replace and which output to
 * record; it then sets up the patch, lets render() hand it the blocks, transforms the whole
 * recording and samples the result along a logarithmic axis. The caller's patch is changed in
 * place: feed, length and output channel stay as set here.
 */
#include "modhost/render/ResponseMeasurement.h"

#include "modhost/render/Fft.h"
#include "modhost/render/Renderer.h"

#include <cmath>
#include <complex>

namespace modhost {

namespace {

// Takes the first match in the order of pins(), and returns the pin's own index field rather than
// its position in that list.
int32_t firstSignalPin(const Instance& instance, int32_t direction)
{
    for (const PinInfo& pin : instance.pins())
        if (pin.direction == direction && pin.datatype == host::datatypeSignal)
            return pin.index;
    return -1;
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

ResponseCurve measureResponse(BoundPatch& patch, int points)
{
    // Only the front module is measured, so the list must not be empty.
    BoundModule& module = patch.modules.front();
    const int32_t input = responseInputPin(*module.instance);
    const int32_t output = responseOutputPin(*module.instance);

    // 1. A unit impulse at sample 0 (10 V for one sample), the module running as in a render.
    for (PinFeed& feed : module.feeds) {
        if (feed.pin != input)
            continue;
        feed.kind = PinFeed::Kind::signalAutomation;
        feed.automation = Automation({{0, 1.0}, {1, 0.0}}, Ramp::step);
        feed.status = host::pinStatusRunning;
    }
    // At 44100 Hz the target is 88200 samples, so length doubles up to 131072, and the bins lie
    // about 0.34 Hz apart.
    size_t length = 1;
    while (static_cast<double>(length) < 2.0 * patch.sampleRate)
        length <<= 1;
    patch.frames = static_cast<int64_t>(length);
    patch.untilSilent = false;
    // With a single output channel a frame is one float, which lets the sink below append `frames`
    // values as they come.
    patch.channels = {OutputChannel{0, output}};

    std::vector<std::complex<double>> spectrum;
    spectrum.reserve(length);
    render(patch, [&](const float* samples, int32_t frames) {
        spectrum.insert(spectrum.end(), samples, samples + frames);
    });

    // 2. The impulse response's spectrum, read at logarithmic frequencies between the bins.
    fft(spectrum);
    ResponseCurve curve;
    curve.sampleRate = patch.sampleRate;
    const double low = 20.0, high = patch.sampleRate / 2.0;
    const double binWidth = patch.sampleRate / static_cast<double>(length);
    for (int i = 0; i < points; ++i) {
        const double f = low * std::pow(high / low, static_cast<double>(i) / (points - 1));
        const double bin = f / binWidth;
        // The cap keeps k + 1 within the first half: at the top frequency bin is length / 2, so k
        // stops one below it, t becomes 1 and only the last bin counts.
        const size_t k = std::min(static_cast<size_t>(bin), length / 2 - 1);
        const double t = bin - static_cast<double>(k);
        // Magnitudes are blended, not complex values, so a phase difference between neighbouring
        // bins cannot cancel them.
        const double magnitude = std::abs(spectrum[k]) * (1.0 - t) + std::abs(spectrum[k + 1]) * t;
        curve.frequencies.push_back(f);
        // The floor of 1e-12 keeps log10 away from zero; a silent output reads -240 dB.
        curve.magnitudesDb.push_back(20.0 * std::log10(std::max(magnitude, 1e-12)));
    }
    return curve;
}

}  // namespace modhost
