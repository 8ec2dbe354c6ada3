/*
 * Corrects a Blackman fit in place with two polynomials in the squared offset; other window types
 * return untouched.
 */
#include "display/window_bias.h"

#include <algorithm>

#include "dsp/fft.h"

void RemoveWindowBias(int windowType, double* delta, double* top) {
    if (windowType != kWindowBlackman) return;
    // At d = 0.5 the factor 1 - 4 * d2 is 0, so the offset stays put.
    const double d = std::clamp(*delta, -0.5, 0.5);
    const double d2 = d * d;
    // Horner in d^2 for both sums.
    double offset = 0.0, level = 0.0;
    for (int j = kBlackmanOffsetTerms - 1; j >= 0; --j)
        offset = offset * d2 + s_blackmanOffsetCoef[j];
    for (int j = kBlackmanLevelTerms - 1; j >= 0; --j)
        level = level * d2 + s_blackmanLevelCoef[j];
    *delta = d + d * (1.0 - 4.0 * d2) * offset;
    *top += d2 * level;
}
