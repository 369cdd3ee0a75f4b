// The win32 build opens no audio output, so nothing asks it to convert rates.
#include "modhost/play/RateConverter.h"

#include "modhost/lib/Error.h"

namespace modhost {

RateConverter::RateConverter(double, double, size_t) : converter(nullptr), ratio(1), channelCount(0)
{
    throw Error(ErrorKind::output, "this build of modhost converts no sample rates");
}

RateConverter::~RateConverter() = default;

const std::vector<float>& RateConverter::convert(const float*, size_t)
{
    return converted;
}

const std::vector<float>& RateConverter::finish()
{
    return converted;
}

}  // namespace modhost
