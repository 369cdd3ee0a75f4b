// A measured response as a picture (SVG: dB against log frequency, with labelled axes and grid) or
// as a table (CSV).
#pragma once

#include "modhost/response/ResponseMeasurement.h"

#include <ostream>
#include <string>

namespace modhost {

void writeResponseSvg(std::ostream& out, const ResponseCurve& curve, const std::string& title);
void writeResponseCsv(std::ostream& out, const ResponseCurve& curve);

}  // namespace modhost
