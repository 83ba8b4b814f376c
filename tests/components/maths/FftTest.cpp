// The radix-2 FFT against a direct DFT (forward scaled by 1/n, inverse unscaled, natural bin order),
// and the power-of-two size helper.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "components/maths/Fft.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// sign -1 with scale 1/n is the forward transform, +1 unscaled the inverse.
std::vector<std::complex<double>> DirectDft(const std::vector<double>& re, const std::vector<double>& im, int sign,
                                            double scale)
{
    const size_t n = re.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        for (size_t t = 0; t < n; ++t) {
            const double angle = sign * kTwoPi * static_cast<double>((k * t) % n) / static_cast<double>(n);
            sum += std::complex<double>(re[t], im[t]) * std::polar(1.0, angle);
        }
        out[k] = sum * scale;
    }
    return out;
}

TEST(FftTest, MatchesTheDirectTransformInBothDirections)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int n : {2, 4, 8, 16, 64, 256}) {
        for (int direction : {1, -1}) {
            SCOPED_TRACE(::testing::Message() << "n " << n << " direction " << direction);
            std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                re[static_cast<size_t>(i)] = value(random);
                im[static_cast<size_t>(i)] = value(random);
            }
            const auto expected = direction == 1 ? DirectDft(re, im, -1, 1.0 / n) : DirectDft(re, im, +1, 1.0);
            ComputeFFT(static_cast<int16_t>(direction), n, re.data(), im.data());
            for (int k = 0; k < n; ++k) {
                EXPECT_NEAR(re[static_cast<size_t>(k)], expected[static_cast<size_t>(k)].real(), 1e-9) << "bin " << k;
                EXPECT_NEAR(im[static_cast<size_t>(k)], expected[static_cast<size_t>(k)].imag(), 1e-9) << "bin " << k;
            }
        }
    }
}

TEST(FftTest, KnownSpectraAndTheRoundTrip)
{
    std::vector<double> re(8, 0.0), im(8, 0.0);
    re[0] = 1;
    ComputeFFT(1, 8, re.data(), im.data());
    for (int k = 0; k < 8; ++k) {
        EXPECT_DOUBLE_EQ(re[static_cast<size_t>(k)], 0.125);
        EXPECT_DOUBLE_EQ(im[static_cast<size_t>(k)], 0.0);
    }

    for (int t = 0; t < 8; ++t) {
        re[static_cast<size_t>(t)] = std::cos(kTwoPi * t / 8);
        im[static_cast<size_t>(t)] = 0;
    }
    ComputeFFT(1, 8, re.data(), im.data());
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(re[static_cast<size_t>(k)], (k == 1 || k == 7) ? 0.5 : 0.0, 1e-12) << k;
        EXPECT_NEAR(im[static_cast<size_t>(k)], 0.0, 1e-12) << k;
    }

    std::vector<double> original(1024), back(1024), imag(1024, 0.0);
    for (size_t i = 0; i < original.size(); ++i)
        original[i] = back[i] = std::sin(0.37 * static_cast<double>(i)) + 0.25 * static_cast<double>(i % 7);
    ComputeFFT(1, 1024, back.data(), imag.data());
    ComputeFFT(-1, 1024, back.data(), imag.data());
    for (size_t i = 0; i < original.size(); ++i) {
        EXPECT_NEAR(back[i], original[i], 1e-10);
        EXPECT_NEAR(imag[i], 0.0, 1e-10);
    }
}

TEST(FftTest, SizesBelowTwoLeaveTheDataAlone)
{
    for (int16_t direction : {int16_t{1}, int16_t{-1}}) {
        double re = 3.5, im = -2.0;
        ComputeFFT(direction, 1, &re, &im);
        EXPECT_EQ(re, 3.5);
        EXPECT_EQ(im, -2.0);
        ComputeFFT(direction, 0, &re, &im);
        ComputeFFT(direction, -4, &re, &im);
        EXPECT_EQ(re, 3.5);
    }
}

// Another length transforms its first power-of-two part and touches nothing after it.
TEST(FftTest, OtherLengthsTransformTheirPowerOfTwoPart)
{
    for (int32_t n : {3, 6, 12, 100}) {
        SCOPED_TRACE(n);
        const int32_t m = static_cast<int32_t>(FloorPowerOfTwo(static_cast<uint32_t>(n)));
        constexpr double kGuard = 12345.0;
        std::vector<double> re(static_cast<size_t>(n), kGuard), im = re;
        for (int32_t i = 0; i < m; ++i)
            re[static_cast<size_t>(i)] = im[static_cast<size_t>(i)] = i % 5;
        std::vector<double> expectRe(re.begin(), re.begin() + m), expectIm(im.begin(), im.begin() + m);
        ComputeFFT(1, m, expectRe.data(), expectIm.data());
        ComputeFFT(1, n, re.data(), im.data());
        for (int32_t i = 0; i < n; ++i) {
            EXPECT_EQ(re[static_cast<size_t>(i)], i < m ? expectRe[static_cast<size_t>(i)] : kGuard) << i;
            EXPECT_EQ(im[static_cast<size_t>(i)], i < m ? expectIm[static_cast<size_t>(i)] : kGuard) << i;
        }
    }
}

TEST(FftTest, FloorPowerOfTwo)
{
    const struct {
        uint32_t n, expected;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {1000, 512}, {1048576, 1048576}, {1048577, 1048576},
                 {0xFFFFFFFFu, 0x80000000u}};
    for (const auto& c : cases)
        EXPECT_EQ(FloorPowerOfTwo(c.n), c.expected) << c.n;
}

} // namespace
