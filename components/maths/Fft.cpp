#include "components/maths/Fft.h"

#include <cmath>
#include <utility>

void ComputeFFT(int16_t direction, int32_t n, double* re, double* im)
{
    if (n < 2 || !re || !im)
        return;
    int stages = 0;
    for (int64_t size = 1; size * 2 <= n; size *= 2)
        ++stages;
    // Any other length transforms its first power-of-two part: the bit reversal below would not
    // end, and the butterflies would reach past the arrays.
    n = int32_t{1} << stages;

    // Bit reversal by the running counter.
    int32_t j = 0;
    for (int32_t i = 0; i < n - 1; ++i) {
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        int32_t k = n / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }

    // Decimation in time; (c1, c2) is the stage's twiddle step, halved in angle after each stage.
    // The twiddles of a stage come from one recurrence in butterfly order; a run of them is kept
    // on the stack so that each block of the stage is swept in memory order.
    constexpr int64_t kRun = 512;
    double twiddleRe[kRun];
    double twiddleIm[kRun];
    double c1 = -1.0;
    double c2 = 0.0;
    int64_t span = 1;
    for (int stage = 0; stage < stages; ++stage) {
        const int64_t half = span;
        span = 2 * half;
        double u1 = 1.0;
        double u2 = 0.0;
        for (int64_t first = 0; first < half; first += kRun) {
            const int64_t count = half - first < kRun ? half - first : kRun;
            for (int64_t k = 0; k < count; ++k) {
                twiddleRe[k] = u1;
                twiddleIm[k] = u2;
                const double z = u1 * c1 - u2 * c2;
                u2 = u1 * c2 + u2 * c1;
                u1 = z;
            }
            for (int64_t block = 0; block < n; block += span) {
                double* pRe = re + block + first;
                double* pIm = im + block + first;
                for (int64_t k = 0; k < count; ++k) {
                    const double w1 = twiddleRe[k];
                    const double w2 = twiddleIm[k];
                    const double t1 = w1 * pRe[k + half] - w2 * pIm[k + half];
                    const double t2 = w1 * pIm[k + half] + w2 * pRe[k + half];
                    pRe[k + half] = pRe[k] - t1;
                    pIm[k + half] = pIm[k] - t2;
                    pRe[k] += t1;
                    pIm[k] += t2;
                }
            }
        }
        c2 = std::sqrt((1.0 - c1) * 0.5);
        if (direction == 1)
            c2 = -c2;
        c1 = std::sqrt((1.0 + c1) * 0.5);
    }

    if (direction == 1) {
        for (int32_t i = 0; i < n; ++i) {
            re[i] /= n;
            im[i] /= n;
        }
    }
}

uint32_t FloorPowerOfTwo(uint32_t n)
{
    if (n < 2)
        return n;
    uint32_t power = 1;
    while (power <= n / 2)
        power *= 2;
    return power;
}
