// An in-place radix-2 FFT, enough to turn an impulse response into a spectrum.
#pragma once

#include <complex>
#include <vector>

namespace modhost {

// Forward transform, X[k] = sum x[n] e^(-2 pi i k n / N); the size must be a power of two.
void fft(std::vector<std::complex<double>>& data);

}  // namespace modhost
