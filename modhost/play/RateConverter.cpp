#include "modhost/play/RateConverter.h"

#include "modhost/lib/Error.h"

#include <soxr.h>

#include <cmath>

namespace modhost {

RateConverter::RateConverter(double fromRate, double toRate, size_t channels_)
    : ratio(toRate / fromRate), channelCount(channels_)
{
    // High quality (20-bit precision, linear phase), on the calling thread alone, so that the same
    // input gives the same output wherever the conversion runs.
    const soxr_io_spec_t      io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t              error = nullptr;
    converter = soxr_create(fromRate, toRate, static_cast<unsigned>(channels_), &error, &io, &quality, &runtime);
    if (error)
        throw Error(ErrorKind::output, std::string("the sample-rate converter does not start: ") + error);
}

RateConverter::~RateConverter()
{
    soxr_delete(converter);
}

const std::vector<float>& RateConverter::convert(const float* interleaved, size_t frames)
{
    return run(interleaved, frames);
}

const std::vector<float>& RateConverter::finish()
{
    return run(nullptr, 0);
}

// Without input, soxr gives what it still holds; either way it may need more than one call to give
// all it has, and says so by filling the room it was given.
const std::vector<float>& RateConverter::run(const float* interleaved, size_t frames)
{
    const size_t room = static_cast<size_t>(std::ceil(static_cast<double>(frames) * ratio)) + 64;
    converted.clear();
    size_t taken = 0;
    for (;;) {
        const size_t start = converted.size();
        converted.resize(start + room * channelCount);
        size_t done = 0;
        size_t used = 0;
        const soxr_error_t error = soxr_process(converter, interleaved ? interleaved + taken * channelCount : nullptr,
                                                frames - taken, &used, converted.data() + start, room, &done);
        if (error)
            throw Error(ErrorKind::output, std::string("the sample-rate converter failed: ") + error);
        taken += used;
        converted.resize(start + done * channelCount);
        if (done < room && taken == frames)
            return converted;
    }
}

}  // namespace modhost
