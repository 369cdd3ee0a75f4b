// The math functions of the designs and of the parameter mapping: the double-precision library
// functions, applied to a float widened to double, with the result rounded to float. Both builds
// call the same double functions, so they agree wherever the libraries round alike.
#pragma once

#include <cmath>

namespace bandstack {

inline float roundedPow(float a, float b)
{
    return float(std::pow(double(a), double(b)));
}
inline float roundedCos(float a)
{
    return float(std::cos(double(a)));
}
inline float roundedSin(float a)
{
    return float(std::sin(double(a)));
}
inline float roundedSqrt(float a)
{
    return float(std::sqrt(double(a)));
}
inline float roundedSinh(float a)
{
    return float(std::sinh(double(a)));
}
inline float roundedAbs(float a)
{
    return float(std::fabs(double(a)));
}

}  // namespace bandstack
