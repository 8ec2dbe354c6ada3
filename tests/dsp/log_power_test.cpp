// The vector display-scale step against its scalar reference (the C library's log), over edge powers,
// a wide random sweep of powers and every transform length.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "dsp/fft.h"
#include "dsp/log_power.h"

namespace {

// The bounds the header states: the log power within a few units in its last place, and a level within
// 1e-12 units below 2048 units (some 380 dB above full scale, far past any input).
constexpr double kLogBound = 1e-15;
constexpr double kLevelBound = 1e-12;
constexpr double kLevelRange = 2048.0;

// Largest differences of the vector path from the scalar one over one packed spectrum.
struct Difference {
    double logPower = 0.0;  // relative to the larger of 1 and the scalar path's value
    double level = 0.0;     // display units, over levels below kLevelRange
    int roundedLevels = 0;  // bins whose level rounds to another integer (a drawn pixel row)
};

// Bin k of a packed spectrum of half bins has power re[k]^2 + im[k]^2.
Difference Compare(const std::vector<double>& re, const std::vector<double>& im, double reference) {
    const int half = static_cast<int>(re.size());
    std::vector<double> packed(2 * half);
    for (int k = 0; k < half; ++k) {
        packed[k] = re[k];
        if (k > 0) packed[half + k] = im[k];
    }
    std::vector<double> fastLog(half), fastOut(half), slowLog(half), slowOut(half);
    LogPowerToDisplay(packed.data(), 2 * half, reference, fastLog.data(), fastOut.data());
    LogPowerToDisplayScalar(packed.data(), 2 * half, reference, slowLog.data(), slowOut.data());
    Difference d;
    for (int k = 1; k < half; ++k) {
        if (std::isinf(slowLog[k])) {
            EXPECT_EQ(fastLog[k], slowLog[k]) << "bin " << k << " re " << re[k] << " im " << im[k];
            EXPECT_EQ(fastOut[k], slowOut[k]) << "bin " << k;
            continue;
        }
        EXPECT_FALSE(std::isnan(fastLog[k])) << "bin " << k;
        d.logPower = std::max(d.logPower, std::abs(fastLog[k] - slowLog[k]) / std::max(1.0, slowLog[k]));
        if (k < 2) continue;
        if (slowOut[k] < kLevelRange) d.level = std::max(d.level, std::abs(fastOut[k] - slowOut[k]));
        if (std::lround(fastOut[k]) != std::lround(slowOut[k])) ++d.roundedLevels;
    }
    return d;
}

TEST(LogPower, EdgePowersMatchTheScalarPath) {
    const double floorRoot = std::sqrt(1e-7);
    std::vector<double> re = {0.0, 0.0, -0.0, 1e-9, floorRoot, std::nextafter(floorRoot, 0.0),
                              std::nextafter(floorRoot, 1.0), 0.5, std::sqrt(0.5), 1.0, std::nextafter(1.0, 0.0),
                              std::nextafter(1.0, 2.0), DBL_TRUE_MIN, DBL_MIN, 1e-160, 1e154, 1.3e154,
                              1e200, DBL_MAX, std::numeric_limits<double>::infinity(), 32767.0 * 8192};
    std::vector<double> im(re.size(), 0.0);
    // Exact powers of two, alone and as a pair (2^(2j) and 2^(2j+1)).
    for (int j = -40; j <= 120; ++j) {
        re.push_back(std::ldexp(1.0, j));
        im.push_back(0.0);
        re.push_back(std::ldexp(1.0, j));
        im.push_back(std::ldexp(1.0, j));
    }
    // Powers with a mantissa near sqrt(2), where the log splits its range, and near 1.
    for (int e = -20; e <= 200; e += 7) {
        for (double m : {std::sqrt(std::sqrt(2.0)), std::sqrt(1.0)}) {
            double x = std::ldexp(m, e / 2);
            for (int step = 0; step < 4; ++step) {
                re.push_back(x);
                im.push_back(0.0);
                x = std::nextafter(x, 0.0);
            }
        }
    }
    for (double reference : {48.0, 56.0}) {
        const Difference d = Compare(re, im, reference);
        EXPECT_LE(d.logPower, kLogBound);
        EXPECT_LE(d.level, kLevelBound);
        EXPECT_EQ(d.roundedLevels, 0);
    }
}

TEST(LogPower, RandomPowersOverTheWholeRangeMatchTheScalarPath) {
    std::mt19937_64 rng(29);
    std::uniform_real_distribution<double> log2Amplitude(-30.0, 80.0);
    std::uniform_real_distribution<double> phase(0.0, 6.283185307179586);
    const int half = 1 << 20;
    std::vector<double> re(half), im(half);
    for (int k = 0; k < half; ++k) {
        const double amplitude = std::exp2(log2Amplitude(rng)), p = phase(rng);
        re[k] = amplitude * std::cos(p);
        im[k] = amplitude * std::sin(p);
    }
    const Difference d = Compare(re, im, 54.0);
    EXPECT_LE(d.logPower, kLogBound);
    EXPECT_LE(d.level, kLevelBound);
    EXPECT_EQ(d.roundedLevels, 0);
    std::printf("largest difference: log2 power %.3g (relative), level %.3g units\n", d.logPower, d.level);
}

// Every length from 4 (one bin, no vector group) up: the bins written are exactly 1 .. n/2-1 for the log
// power and 2 .. n/2-1 for the levels, with a sentinel on both sides.
TEST(LogPower, WritesExactlyItsBinsForEveryLength) {
    constexpr double kSentinel = -12345.0;
    std::mt19937 rng(3);
    std::normal_distribution<double> sample(0.0, 3000.0);
    for (int n = 4; n <= kMaxFftLength; n *= 2) {
        const int half = n / 2;
        std::vector<double> packed(n);
        for (double& v : packed)
            v = sample(rng);
        std::vector<double> logPower(half + 1, kSentinel), out(half + 1, kSentinel);
        std::vector<double> slowLog(half + 1, kSentinel), slowOut(half + 1, kSentinel);
        LogPowerToDisplay(packed.data(), n, SpectrumReference(n), logPower.data(), out.data());
        LogPowerToDisplayScalar(packed.data(), n, SpectrumReference(n), slowLog.data(), slowOut.data());
        EXPECT_EQ(logPower[0], kSentinel) << n;
        EXPECT_EQ(out[0], kSentinel) << n;
        EXPECT_EQ(out[1], kSentinel) << n;
        EXPECT_EQ(logPower[half], kSentinel) << n;
        EXPECT_EQ(out[half], kSentinel) << n;
        for (int k = 1; k < half; ++k) {
            ASSERT_NEAR(logPower[k], slowLog[k], kLogBound * std::max(1.0, slowLog[k])) << n << " bin " << k;
            if (k < 2) continue;
            ASSERT_NEAR(out[k], slowOut[k], kLevelBound) << n << " bin " << k;
        }
    }
}

}  // namespace
