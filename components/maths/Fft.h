#pragma once
// In-place radix-2 FFT on complex data held as separate real and imaginary arrays of doubles.
// Direction 1 is the forward transform scaled by 1/n; any other direction is the unscaled inverse,
// so 1 followed by -1 gives the input back. Bins are in natural order. Any thread; no state.

#include <cstdint>

// Another n transforms only its first FloorPowerOfTwo(n) values (and scales by that); nothing
// happens for n below 2.
// Allocates nothing and evaluates no sine or cosine: the twiddles come from a half-angle recurrence.
void ComputeFFT(int16_t direction, int32_t n, double* re, double* im);

// n itself below 2, else the largest power of two not above n.
uint32_t FloorPowerOfTwo(uint32_t n);
