// The readings' double-precision real transform against a direct DFT in long double.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/real_fft.h"

// Checks Forward on random real input against the unscaled sum of x[i] * exp(-2 pi j k i / n), for
// three lengths. Bins 0 to n / 2 are enough, as the rest of a real signal's spectrum is their
// complex conjugate.
TEST(RealFft, MatchesADirectDft) {
    for (const int n : {16, 64, 1024}) {
        // Seeding with n gives each length the same samples on every run, so a failure can be
        // repeated.
        std::mt19937 rng(static_cast<unsigned>(n));
        std::uniform_real_distribution<double> sample(-1.0, 1.0);
        std::vector<double> x(static_cast<size_t>(n));
        for (double& v : x)
            v = sample(rng);
        RealFft fft(n);
        std::vector<std::complex<double>> out(static_cast<size_t>(n / 2 + 1));
        fft.Forward(x.data(), out.data());
        for (int k = 0; k <= n / 2; ++k) {
            std::complex<long double> sum = 0;
            for (int i = 0; i < n; ++i)
                sum += static_cast<long double>(x[static_cast<size_t>(i)]) *
                       std::polar(1.0L, -2.0L * std::numbers::pi_v<long double> * k * i / n);
            EXPECT_NEAR(out[static_cast<size_t>(k)].real(), static_cast<double>(sum.real()), 1e-12) << n << " " << k;
            EXPECT_NEAR(out[static_cast<size_t>(k)].imag(), static_cast<double>(sum.imag()), 1e-12) << n << " " << k;
        }
    }
}
