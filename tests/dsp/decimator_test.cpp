// The decimators against their stated response: sine sweeps through every factor, measured by a
// least-squares fit of the output at the frequency where the tone lands after decimation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "dsp/decimator.h"

namespace {

// Amplitude of the output of a decimate-by-factor bank fed a unit sine at f (cycles per input sample),
// measured on the output's own rate at the frequency the tone aliases to.
double OutputAmplitude(int factor, double f) {
    auto bank = std::make_unique<DecimatorBank>();
    ResetBank(*bank);
    const int settle = 300, measured = 600;  // outputs; the longest cascade settles within 200
    std::vector<double> out;
    for (long i = 0; static_cast<int>(out.size()) < settle + measured; ++i) {
        double y;
        if (DecimateBank(*bank, std::sin(2.0 * std::numbers::pi * f * i + 0.3), &y, factor)) out.push_back(y);
    }
    double alias = std::fmod(f * factor, 1.0);  // cycles per output sample
    if (alias > 0.5) alias = 1.0 - alias;
    // Fit a cos + b sin at the alias frequency over the measured outputs.
    double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
    for (int k = settle; k < settle + measured; ++k) {
        const double c = std::cos(2.0 * std::numbers::pi * alias * k);
        const double s = std::sin(2.0 * std::numbers::pi * alias * k);
        cc += c * c;
        ss += s * s;
        cs += c * s;
        yc += out[k] * c;
        ys += out[k] * s;
    }
    const double det = cc * ss - cs * cs;
    const double a = (yc * ss - ys * cs) / det, b = (ys * cc - yc * cs) / det;
    return std::hypot(a, b);
}

TEST(Decimator, DcPassesWithUnityGain) {
    for (int factor = 2; factor <= kMaxDecimation; factor *= 2) {
        auto bank = std::make_unique<DecimatorBank>();
        ResetBank(*bank);
        double y = 0.0;
        int outputs = 0;
        for (int i = 0; i < 300 * factor; ++i)
            outputs += DecimateBank(*bank, -0.75, &y, factor);
        EXPECT_EQ(outputs, 300);
        EXPECT_NEAR(y, -0.75, 0.75e-6) << "factor " << factor;
    }
}

TEST(Decimator, PassbandIsFlatTo88PercentOfTheNewNyquist) {
    for (int factor = 2; factor <= kMaxDecimation; factor *= 2) {
        const double newNyquist = 0.5 / factor;
        for (double fraction : {0.05, 0.3, 0.6, 0.8, 0.88}) {
            const double gainDb = 20.0 * std::log10(OutputAmplitude(factor, fraction * newNyquist));
            EXPECT_NEAR(gainDb, 0.0, 0.001) << "factor " << factor << ", " << fraction << " of Nyquist";
        }
    }
}

TEST(Decimator, AliasesIntoThePassbandAreRejected) {
    for (int factor = 2; factor <= kMaxDecimation; factor *= 2) {
        const double newRate = 1.0 / factor;
        // Tones above the new Nyquist whose aliases land in the flat band.
        for (double f : {newRate - 0.88 * newRate / 2, newRate - 0.2 * newRate / 2,
                         newRate + 0.5 * newRate / 2, 0.3, 0.5 - 0.01 * newRate}) {
            const double rejectionDb = -20.0 * std::log10(OutputAmplitude(factor, f));
            EXPECT_GE(rejectionDb, 109.9) << "factor " << factor << ", tone at " << f;
        }
    }
}

TEST(Decimator, OutputsOnEveryFactorthInputAndPassesOtherFactorsThrough) {
    auto bank = std::make_unique<DecimatorBank>();
    ResetBank(*bank);
    double y = 0.0;
    for (int i = 1; i <= 64; ++i)
        EXPECT_EQ(DecimateBank(*bank, 1.0, &y, 8), i % 8 == 0 ? 1 : 0);
    for (int factor : {1, 3, 64, 0, -8}) {
        EXPECT_EQ(DecimateBank(*bank, 4.5, &y, factor), 1);
        EXPECT_EQ(y, 4.5);
    }
}

}  // namespace
