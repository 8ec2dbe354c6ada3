/*
 * Builds the window point by point as a cosine sum with alternating signs.
 */
#include "dsp/bh7_window.h"

#include <cmath>
#include <numbers>

std::vector<double> Bh7Window(int n) {
    std::vector<double> w(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Dividing by n, not n - 1, makes the window periodic.
        const double theta = 2.0 * std::numbers::pi * i / n;
        double sum = 0.0, sign = 1.0;
        for (int k = 0; k < kBh7Terms; ++k, sign = -sign)
            sum += sign * kBh7Coefs[k] * std::cos(k * theta);
        w[static_cast<size_t>(i)] = sum;
    }
    return w;
}
