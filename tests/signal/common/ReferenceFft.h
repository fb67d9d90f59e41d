#pragma once
// The textbook recursive radix-2 transform, shared by the FFT test (as the
// reference the analyser's in-place transform must match exactly) and the
// spectrum benchmark (as the allocating baseline it is timed against).

#include "signal/spectrum/SpectrumAnalyzer.h"

#include <cmath>
#include <vector>

namespace fftref {

using Complex = SpectrumAnalyzer::Complex;

// Splits into even and odd copies (one temporary array per level), transforms
// each half, and combines with w = exp(-2 pi i k / n): angle in double, sine
// and cosine in float. n is a power of two.
inline void recursiveFft(int n, const Complex *in, Complex *out)
{
    if (n == 1) {
        out[0] = in[0];
        return;
    }
    if (n == 2) {
        const Complex a = in[0], b = in[1];
        out[0] = a + b;
        out[1] = a - b;
        return;
    }
    const int half = n / 2;
    std::vector<Complex> even(half), odd(half);
    for (int k = 0; k < half; ++k) {
        even[k] = in[2 * k];
        odd[k] = in[2 * k + 1];
    }
    recursiveFft(half, even.data(), even.data());
    recursiveFft(half, odd.data(), odd.data());
    for (int k = 0; k < half; ++k) {
        Complex w(1.0f, 0.0f);
        if (k != 0) {
            const double a = -2.0 * M_PI * k / n;
            w = Complex(std::cos(static_cast<float>(a)), std::sin(static_cast<float>(a)));
        }
        out[k] = even[k] + w * odd[k];
        out[k + half] = even[k] - w * odd[k];
    }
}

} // namespace fftref
