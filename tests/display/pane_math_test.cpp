// The inline rounding agrees with the C library's lround: halves, the values next to them, the double
// just below one half, large and huge values, infinities and random values of every scale.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "display/pane_math.h"

namespace {

TEST(RoundHalfAway, AgreesWithTheLibraryEverywhere) {
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                                  -0.49999999999999994, 4503599627370495.5, -4503599627370495.5, 0x1p52,
                                  -0x1p52, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::denorm_min()};
    for (double half = 0.5; half < 1e6; half += 1.0)
        if (static_cast<long>(half) % 9973 == 0)
            for (double v : {half, -half})
                for (double x : {v, std::nextafter(v, 0.0), std::nextafter(v, 2 * v)}) values.push_back(x);
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> exponent(-20.0, 50.0);
    for (int i = 0; i < 100000; ++i) {
        const double x = std::pow(2.0, exponent(random)) * (random() % 2 ? 1.0 : -1.0);
        values.push_back(x);
    }
    for (double x : values)
        ASSERT_EQ(RoundHalfAway(x), std::lround(x)) << x;
}

}  // namespace
