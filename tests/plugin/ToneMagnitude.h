#pragma once
// The amplitude of one frequency in a stretch of a rendered channel, for the tests that hear
// notes at their pitches.
#include <cmath>
#include <complex>
#include <vector>

// The amplitude of hz in frames [from, from + n) of x at the sample rate, through a Hann window so
// that a note a semitone away leaks little into it.
inline double ToneMagnitude(const std::vector<float>& x, double rate, double hz, size_t from, size_t n)
{
    std::complex<double> sum;
    const double pi = std::acos(-1.0), w = -2.0 * pi * hz / rate;
    for (size_t k = 0; k < n; ++k) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(k) / static_cast<double>(n));
        sum += hann * static_cast<double>(x[from + k]) * std::polar(1.0, w * static_cast<double>(k));
    }
    return 4.0 * std::abs(sum) / static_cast<double>(n);
}
