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
    double c1 = -1.0;
    double c2 = 0.0;
    int64_t span = 1;
    for (int stage = 0; stage < stages; ++stage) {
        const int64_t half = span;
        span = 2 * half;
        double u1 = 1.0;
        double u2 = 0.0;
        for (int64_t jj = 0; jj < half; ++jj) {
            for (int64_t i = jj; i < n; i += span) {
                const int64_t i1 = i + half;
                const double t1 = u1 * re[i1] - u2 * im[i1];
                const double t2 = u1 * im[i1] + u2 * re[i1];
                re[i1] = re[i] - t1;
                im[i1] = im[i] - t2;
                re[i] += t1;
                im[i] += t2;
            }
            const double z = u1 * c1 - u2 * c2;
            u2 = u1 * c2 + u2 * c1;
            u1 = z;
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
