// The FFT engine against a direct DFT and against sines of known level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "dsp/fft.h"
#include "tests/support/on_dirty_memory.h"

namespace {

constexpr int kRectangular = 2;  // any window type other than Gauss and Blackman

std::unique_ptr<Cfft> MakeFft(int n, int windowType) {
    auto fft = std::make_unique<Cfft>();
    fft->ComputeWindow(windowType, n);
    fft->Setup(n);
    return fft;
}

// Direct DFT of y, returned in the packed real layout: Re F_k at k (0..n/2), -Im F_k at n/2 + k.
std::vector<double> PackedDft(const std::vector<double>& y) {
    const int n = static_cast<int>(y.size());
    std::vector<double> cosines(n), sines(n), packed(n);
    for (int i = 0; i < n; ++i) {
        cosines[i] = std::cos(2.0 * std::numbers::pi * i / n);
        sines[i] = std::sin(2.0 * std::numbers::pi * i / n);
    }
    for (int k = 0; k <= n / 2; ++k) {
        double re = 0.0, im = 0.0;
        for (int t = 0, phase = 0; t < n; ++t) {  // phase = k t mod n
            re += y[t] * cosines[phase];
            im -= y[t] * sines[phase];
            phase += k;
            if (phase >= n) phase -= n;
        }
        packed[k] = re;
        if (k > 0 && k < n / 2) packed[n / 2 + k] = -im;
    }
    return packed;
}

double MaxRelativeError(const double* actual, const std::vector<double>& expected) {
    double worst = 0.0, scale = 0.0;
    for (size_t i = 0; i < expected.size(); ++i) {
        worst = std::max(worst, std::abs(actual[i] - expected[i]));
        scale = std::max(scale, std::abs(expected[i]));
    }
    return worst / scale;
}

TEST(Cfft, TransformMatchesDirectDftForEveryLength) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> sample(-32768.0, 32767.0);
    for (int n = 4; n <= kMaxFftLength; n *= 2) {
        for (int windowType : {kRectangular, int{kWindowGauss}, int{kWindowBlackman}}) {
            auto fft = MakeFft(n, windowType);
            std::vector<double> x(n), windowed(n);
            for (int i = 0; i < n; ++i) {
                x[i] = sample(rng);
                windowed[i] = fft->m_window[i] * x[i];
            }
            fft->Transform(x.data(), n);
            EXPECT_LT(MaxRelativeError(fft->m_work0, PackedDft(windowed)), 1e-12)
                << "n = " << n << ", window " << windowType;
            if (n >= 4096) break;  // the direct DFT is slow; the windows are covered at smaller sizes
        }
    }
}

std::vector<double> SineOnBin(int n, int bin, double amplitude) {
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = amplitude * std::sin(2.0 * std::numbers::pi * bin * i / n);
    return x;
}

// The fast passes (blocks of 16 in registers, paired passes, vectors) against the same transform one
// pass at a time, at every length and window, on inputs that reach every path: noise, sines on and off
// a bin, and the edges (silence, an impulse at either end, DC and the highest frequency at full
// scale). The largest difference relative to the largest output is zero: the fast passes do the same
// operations in the same order, so the spectrum drawn from them cannot move by a pixel.
TEST(Cfft, FastTransformGivesTheReferenceBitsAtEveryLength) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> sample(-32768.0, 32767.0);
    for (int n = 4; n <= kMaxFftLength; n *= 2) {
        std::vector<double> noise(n), offBin(n), impulseFirst(n, 0.0), impulseLast(n, 0.0), nyquist(n);
        for (int i = 0; i < n; ++i) {
            noise[i] = sample(rng);
            offBin[i] = 370.0 * std::sin(2.0 * std::numbers::pi * (n / 8 + 0.37) * i / n + 0.3);
            nyquist[i] = i % 2 ? -32768.0 : 32767.0;
        }
        impulseFirst[0] = impulseLast[n - 1] = 32767.0;
        const std::pair<const char*, std::vector<double>> inputs[] = {
            {"noise", noise},
            {"sine on a bin", SineOnBin(n, n / 4 - 1, 32767.0)},
            {"sine off the bins", offBin},
            {"silence", std::vector<double>(n, 0.0)},
            {"impulse first", impulseFirst},
            {"impulse last", impulseLast},
            {"dc", std::vector<double>(n, 32767.0)},
            {"nyquist", nyquist},
        };
        for (int windowType : {kRectangular, int{kWindowGauss}, int{kWindowBlackman}}) {
            auto fft = MakeFft(n, windowType);
            std::vector<double> reference(n);
            for (const auto& [name, x] : inputs) {
                fft->TransformReference(x.data(), n, reference.data());
                fft->Transform(x.data(), n);
                double worst = 0.0, scale = 0.0;
                for (int i = 0; i < n; ++i) {
                    worst = std::max(worst, std::abs(fft->m_work0[i] - reference[i]));
                    scale = std::max(scale, std::abs(reference[i]));
                }
                ASSERT_EQ(scale > 0.0 ? worst / scale : worst, 0.0)
                    << "n = " << n << ", window " << windowType << ", " << name;
            }
        }
    }
}

TEST(Cfft, SineOnBinReadsItsLevel) {
    struct Case {
        double amplitude;
        double expected;
    };
    for (int n = 1024; n <= kMaxFftLength; n *= 2) {
        for (int windowType : {kWindowGauss, kWindowBlackman}) {
            auto fft = MakeFft(n, windowType);
            std::vector<double> spectrum(n / 2, -1.0);
            for (Case c : {Case{32767.0, 520.0}, Case{3276.7, 440.0}}) {
                const int bin = n / 8 + 3;
                fft->ComputeSpectrum(n, SineOnBin(n, bin, c.amplitude).data(), spectrum.data());
                EXPECT_NEAR(spectrum[bin], c.expected, 0.05)
                    << "n = " << n << ", window " << windowType << ", amplitude " << c.amplitude;
            }
            EXPECT_EQ(spectrum[0], -1.0);  // bins 0 and 1 are never written
            EXPECT_EQ(spectrum[1], -1.0);
        }
    }
}

TEST(Cfft, SilenceGivesZeroEverywhere) {
    for (int n : {1024, 16384}) {
        auto fft = MakeFft(n, kWindowGauss);
        std::vector<double> zeros(n, 0.0), spectrum(n / 2, 7.0);
        fft->ComputeSpectrum(n, zeros.data(), spectrum.data());
        for (int i = 2; i < n / 2; ++i)
            ASSERT_EQ(spectrum[i], 0.0) << "bin " << i;
        for (int k = 1; k < n / 2; ++k)
            ASSERT_EQ(fft->m_logPower[k], 0.0) << "bin " << k;
    }
}

TEST(Cfft, ReferenceByLength) {
    const int lengths[] = {1024, 2048, 4096, 8192, 16384, 512, 0};
    const int references[] = {48, 50, 52, 54, 56, 56, 56};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(SpectrumReference(lengths[i]), references[i]);
    // b is log2 of the bin power of a full-scale 16-bit sine, rounded.
    for (int n = 1024; n <= kMaxFftLength; n *= 2) {
        EXPECT_EQ(SpectrumReference(n), std::lround(std::log2(std::pow(32767.0 * n / 2, 2))));
    }
}

TEST(Cfft, WindowsHaveMeanOneAndTheirShape) {
    auto fft = std::make_unique<Cfft>();
    for (int n : {1024, 16384}) {
        for (int windowType : {int{kWindowGauss}, int{kWindowBlackman}, kRectangular}) {
            fft->ComputeWindow(windowType, n);
            double sum = 0.0;
            for (int i = 0; i < n; ++i)
                sum += fft->m_window[i];
            EXPECT_NEAR(sum / n, 1.0, 1e-12);
            EXPECT_DOUBLE_EQ(fft->m_window[0], fft->m_window[n - 1]);
        }
    }
    fft->ComputeWindow(kWindowGauss, 1024);
    const double* w = fft->m_window;
    EXPECT_DOUBLE_EQ(w[511], w[512]);
    EXPECT_GT(w[511], w[510]);
    EXPECT_GT(w[512], w[513]);
    // The ends lie 5 sigma from the centre: exp(-12.5) of the peak, less the half-sample offset.
    EXPECT_NEAR(w[0] / w[511], std::exp(-12.5) / std::exp(-0.5 * std::pow(0.5 / 102.3, 2)), 1e-12);

    // Blackman-Harris ends are 0.00006 before normalisation; the raw sum is 0.35875 n.
    fft->ComputeWindow(kWindowBlackman, 16384);
    EXPECT_NEAR(fft->m_window[0] * 0.35875, 0.00006, 1e-8);
}

TEST(Cfft, RefusesALengthItWasNotSetUpFor) {
    auto fft = MakeFft(1024, kWindowGauss);
    std::vector<double> x = SineOnBin(2048, 100, 32767.0), spectrum(1024, -1.0);
    fft->ComputeSpectrum(2048, x.data(), spectrum.data());
    for (double v : spectrum)
        ASSERT_EQ(v, -1.0);
    fft->Setup(1000);  // not a power of two: nothing changes
    EXPECT_EQ(fft->Length(), 1024);
}

// A window computed ahead for the next length does not reach transforms at the current one; the set-up
// for that length brings it in.
TEST(Cfft, AWindowForAnotherLengthWaitsForItsSetUp) {
    for (int n : {64, 1024}) {
        auto fft = MakeFft(n, kWindowGauss);
        const std::vector<double> x = SineOnBin(n, n / 8 + 3, 32767.0);
        fft->Transform(x.data(), n);
        const std::vector<double> before(fft->m_work0, fft->m_work0 + n);
        fft->ComputeWindow(kWindowBlackman, 2 * n);
        fft->Transform(x.data(), n);
        EXPECT_EQ(std::vector<double>(fft->m_work0, fft->m_work0 + n), before) << "n = " << n;

        const auto blackman = MakeFft(2 * n, kWindowBlackman);
        const std::vector<double> y = SineOnBin(2 * n, n / 4 + 3, 32767.0);
        fft->Setup(2 * n);
        fft->Transform(y.data(), 2 * n);
        blackman->Transform(y.data(), 2 * n);
        EXPECT_EQ(std::vector<double>(fft->m_work0, fft->m_work0 + 2 * n),
                  std::vector<double>(blackman->m_work0, blackman->m_work0 + 2 * n))
            << "n = " << n;
    }
}

// A new engine is set up for 16384 points with a cleared history and a zero window, wherever it is
// built, and computes its tables when it first needs them: its transforms then match those of an engine
// set up explicitly, bit for bit.
TEST(Cfft, NewEngineIsClearedAndTransformsAsOneSetUp) {
    const DirtyMemoryPtr<Cfft> fresh = MakeOnDirtyMemory<Cfft>();
    EXPECT_EQ(fresh->Length(), kMaxFftLength);
    EXPECT_EQ(fresh->m_ringPosFull + fresh->m_ringPosDiv4 + fresh->m_ringPosDiv16, 0);
    struct Cleared {
        const char* name;
        const double* values;
        int count;
    };
    const Cleared cleared[] = {
        {"window", fresh->m_window, kMaxFftLength},
        {"windowInUse", fresh->m_windowInUse, kMaxFftLength},
        {"work0", fresh->m_work0, kMaxFftLength},
        {"work1", fresh->m_work1, kMaxFftLength},
        {"fftInFull", fresh->m_fftInFull, kMaxFftLength},
        {"fftInDiv4", fresh->m_fftInDiv4, kMaxFftLength},
        {"fftInDiv16", fresh->m_fftInDiv16, kMaxFftLength},
        {"logPower", fresh->m_logPower, kMaxFftLength / 2},
        {"specFull", fresh->m_specFull, kMaxFftLength / 2},
        {"specDiv4", fresh->m_specDiv4, kMaxFftLength / 2},
        {"specDiv16", fresh->m_specDiv16, kMaxFftLength / 2},
        {"ringFull", fresh->m_ringFull, kRingSize},
        {"ringDiv4", fresh->m_ringDiv4, kRingSize},
        {"ringDiv16", fresh->m_ringDiv16, kRingSize},
    };
    for (const Cleared& c : cleared) {
        for (int i = 0; i < c.count; ++i)
            ASSERT_EQ(c.values[i], 0.0) << c.name << "[" << i << "]";
    }

    constexpr int n = kMaxFftLength;
    const std::vector<double> x = SineOnBin(n, n / 8 + 3, 32767.0);
    fresh->Transform(x.data(), n);  // no window yet: nothing passes
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(fresh->m_work0[i], 0.0) << "entry " << i;

    const auto setUp = MakeFft(n, kWindowBlackman);
    fresh->ComputeWindow(kWindowBlackman, n);
    std::vector<double> expected(n / 2, -1.0), actual(n / 2, -1.0);
    setUp->ComputeSpectrum(n, x.data(), expected.data());
    fresh->ComputeSpectrum(n, x.data(), actual.data());
    EXPECT_EQ(actual, expected);
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(fresh->m_bitRev[k], setUp->m_bitRev[k]) << "entry " << k;
}

TEST(Cfft, ClearHistoryZeroesRingsPositionsAndSpectra) {
    auto fft = MakeFft(1024, kWindowGauss);
    fft->m_ringFull[5] = fft->m_ringDiv4[6] = fft->m_ringDiv16[7] = 1.0;
    fft->m_specFull[9] = fft->m_fftInDiv4[3] = 2.0;
    fft->m_ringPosFull = 10;
    fft->m_ringPosDiv4 = 11;
    fft->m_ringPosDiv16 = 12;
    int resets = 0;
    fft->m_resetDecimators = [&resets] { ++resets; };
    fft->Setup(2048);
    EXPECT_EQ(fft->m_ringFull[5] + fft->m_ringDiv4[6] + fft->m_ringDiv16[7], 0.0);
    EXPECT_EQ(fft->m_specFull[9] + fft->m_fftInDiv4[3], 0.0);
    EXPECT_EQ(fft->m_ringPosFull + fft->m_ringPosDiv4 + fft->m_ringPosDiv16, 0);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(fft->m_log2Size, 11);
    // The bit reversal of 11 bits.
    EXPECT_EQ(fft->m_bitRev[1], 1024);
    EXPECT_EQ(fft->m_bitRev[2047], 2047);
    EXPECT_EQ(fft->m_bitRev[6], 768);
}

}  // namespace
