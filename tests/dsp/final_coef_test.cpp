// Checks the committed coefficient table of the final decimate-by-2 FIR on
// its own terms, without trusting the generator: the table is what ships, so
// a hand edit, a truncated regeneration or a mangled merge must fail here.

#include "dsp/decimator_coefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <iterator>
#include <numbers>

namespace {

constexpr std::size_t kTaps = std::size(s_finalCoef);
constexpr std::size_t kCentre = (kTaps - 1) / 2;

// Frequencies are fractions of the filter's input sample rate.
constexpr double kPassEdge = 0.22;
constexpr double kStopEdge = 0.25;
constexpr double kMaxPassDeviationDb = 1e-5;
constexpr double kMinStopAttenuationDb = 119.5;

// Zero-phase response: the linear-phase delay of kCentre samples removed,
// which leaves a real value whose sign shows the ripple side.
double zeroPhaseResponse(double f) {
    double sum = 0.0;
    for (std::size_t k = 0; k < kTaps; ++k) {
        const double lag = static_cast<double>(k) - static_cast<double>(kCentre);
        sum += s_finalCoef[k] * std::cos(2.0 * std::numbers::pi * f * lag);
    }
    return sum;
}

double gainDb(double f) {
    return 20.0 * std::log10(std::abs(zeroPhaseResponse(f)));
}

TEST(FinalDecimatorFir, TableIsSymmetricWithUnitDcGain) {
    static_assert(kTaps == 255);

    for (std::size_t k = 0; k < kCentre; ++k)
        EXPECT_EQ(s_finalCoef[k], s_finalCoef[kTaps - 1 - k]) << "tap " << k;

    double sum = 0.0;
    for (double c : s_finalCoef)
        sum += c;
    EXPECT_NEAR(sum, 1.0, 1e-12);
}

TEST(FinalDecimatorFir, ResponseMeetsBounds) {
    // A few thousand points per band: the ripple period is about 1/127, so
    // this lands roughly 70 points on every lobe, enough to see any tap that
    // is wrong by more than a few parts in 1e7.
    constexpr int kPoints = 4096;

    double worstPassDb = 0.0;
    double worstPassFreq = 0.0;
    for (int i = 0; i <= kPoints; ++i) {
        const double f = kPassEdge * i / kPoints;
        const double db = gainDb(f);
        if (std::abs(db) > std::abs(worstPassDb)) {
            worstPassDb = db;
            worstPassFreq = f;
        }
    }
    EXPECT_LE(std::abs(worstPassDb), kMaxPassDeviationDb)
        << "passband gain " << worstPassDb << " dB at " << worstPassFreq;

    double worstStopDb = -HUGE_VAL;
    double worstStopFreq = 0.0;
    for (int i = 0; i <= kPoints; ++i) {
        const double f = kStopEdge + (0.5 - kStopEdge) * i / kPoints;
        const double db = gainDb(f);
        if (db > worstStopDb) {
            worstStopDb = db;
            worstStopFreq = f;
        }
    }
    EXPECT_LE(worstStopDb, -kMinStopAttenuationDb)
        << "stopband gain " << worstStopDb << " dB at " << worstStopFreq;
}

}  // namespace
