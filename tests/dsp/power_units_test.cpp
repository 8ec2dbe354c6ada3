// Display units to power and back, four bins at a time, against the C library's exp and log: over the
// units a spectrum holds, far past them, and edge values (none, not a number, infinite).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/power_units.h"

namespace {

// How many doubles lie between a and b (0 for equal ones, both not a number included).
int64_t UlpsApart(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : INT64_MAX;
    int64_t ia, ib;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    if (ia < 0) ia = INT64_MIN - ia;
    if (ib < 0) ib = INT64_MIN - ib;
    return ia > ib ? ia - ib : ib - ia;
}

TEST(PowerUnits, PowerIsWithinOneUnitInTheLastPlaceOfTheLibrarysExp) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    std::vector<double> units = {0.0,     -0.0,    1e-300,  0.25,     520.0, 2048.0, -520.0, kNaN,
                                 12158.0, 12159.0, 13000.0, -13000.0, kInf,  -kInf,  1.0,    3.0};
    std::mt19937 random(5);
    std::uniform_real_distribution<double> level(-100.0, 2500.0), wide(-12000.0, 12000.0);
    for (int i = 0; i < 20000; ++i)
        units.push_back(i % 10 == 0 ? wide(random) : level(random));
    for (int i = 0; i < 4000; ++i)
        units.push_back(i / 4.0);  // the quarter-unit grid of whole levels
    units.push_back(7.5);          // a group of four and three left over
    std::vector<double> fast(units.size()), slow(units.size());
    UnitsToPower(units.data(), static_cast<int>(units.size()), fast.data());
    UnitsToPowerScalar(units.data(), static_cast<int>(units.size()), slow.data());
    for (size_t k = 0; k < units.size(); ++k)
        ASSERT_LE(UlpsApart(fast[k], slow[k]), 1)
            << "units " << units[k] << ": " << fast[k] << " against " << slow[k];
}

TEST(PowerUnits, UnitsAreWithinAFewUnitsInTheLastPlaceOfTheLibrarysLog) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    std::vector<double> sums = {0.0,   1.0,     16.0, 16.000000000000004, 15.9, kNaN, kInf, -5.0,
                                1e308, 1.7e308, 17.0};
    std::mt19937 random(9);
    std::uniform_real_distribution<double> exponent(-5.0, 300.0);
    for (int i = 0; i < 20000; ++i)
        sums.push_back(std::pow(10.0, exponent(random)));
    for (const double count : {1.0, 4.0, 16.0, 64.0}) {
        std::vector<double> fast(sums.size()), slow(sums.size());
        AveragePowerToUnits(sums.data(), static_cast<int>(sums.size()), count, fast.data());
        AveragePowerToUnitsScalar(sums.data(), static_cast<int>(sums.size()), count, slow.data());
        for (size_t k = 0; k < sums.size(); ++k)
            ASSERT_LE(UlpsApart(fast[k], slow[k]), 4)
                << "sum " << sums[k] << " of " << count << ": " << fast[k] << " against " << slow[k];
    }
}

}  // namespace
