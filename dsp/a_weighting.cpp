/*
 * Evaluates the squared magnitude as a ratio of polynomials in f * f, then divides by its 1 kHz
 * value.
 */
#include "dsp/a_weighting.h"

namespace {

double Unnormalised(double f) {
    const double f2 = f * f;
    const double p1 = 20.598997 * 20.598997, p2 = 107.65265 * 107.65265, p3 = 737.86223 * 737.86223,
                 p4 = 12194.217 * 12194.217;
    // The constant p4 * p4 cancels in AWeightingPower's division.
    const double amplitude2 = p4 * p4 * f2 * f2 * f2 * f2 /
                              ((f2 + p1) * (f2 + p1) * (f2 + p2) * (f2 + p3) * (f2 + p4) * (f2 + p4));
    return amplitude2;
}

}  // namespace

double AWeightingPower(double f) {
    static const double atOneKilohertz = Unnormalised(1000.0);
    return Unnormalised(f) / atOneKilohertz;
}
