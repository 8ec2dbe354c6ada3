/*
 * Converts arrays between display units and linear power, four bins at a time with a one-bin loop
 * for the remainder. Both directions scale by kUnitsPerNeper, so 40 units become a power of 10 and
 * a mean power of 10 becomes 40 units. The Scalar versions do the same through the C library
 * alone.
 */
#include "dsp/power_units.h"

#include <cmath>
#include <limits>

#include "dsp/hot_kernel.h"
#include "dsp/vec4.h"
#include "dsp/vec4_math.h"

namespace {

using vec4::Exp;
using vec4::Load;
using vec4::ScaledLog;
using vec4::Store;
using vec4::Vec;

constexpr double kExpLimit = 700.0;

[[gnu::always_inline]] inline bool InExpRange(double x) {
    return x >= -kExpLimit && x <= kExpLimit;
}

[[gnu::always_inline]] inline double PowerOf(double units) {
    const double x = units / kUnitsPerNeper;
    return InExpRange(x) ? Exp(x) : std::exp(x);
}

template <typename T>
[[gnu::always_inline]] inline T UnitsOf(T p) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Lanes at or below 1, infinite or NaN feed 2.0 to the log, and the next line discards that
    // result. A positive sum over a count of 0 thus gives infinity, and 0/0 gives 0.
    const T units = ScaledLog(p > 1.0 && p < kInfinity ? p : 2.0, kUnitsPerNeper);
    return p > 1.0 ? (p < kInfinity ? units : p) : T{} * 0.0;
}

}  // namespace

VARNEL_HOT_KERNEL void UnitsToPower(const double* __restrict units, int n, double* __restrict power) {
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const Vec x = Load(units + k) / kUnitsPerNeper;
        const auto inRange = (x >= -kExpLimit) & (x <= kExpLimit);
        // Comparisons with NaN are false, so a NaN lane also takes the bin-by-bin path, where
        // PowerOf calls the library just for the bins out of range.
        if (inRange[0] && inRange[1] && inRange[2] && inRange[3]) {
            Store(power + k, Exp(x));
        } else {
            for (int i = 0; i < 4; ++i)
                power[k + i] = PowerOf(units[k + i]);
        }
    }
    for (; k < n; ++k)
        power[k] = PowerOf(units[k]);
}

VARNEL_HOT_KERNEL void AveragePowerToUnits(const double* __restrict sum, int n, double count,
                                           double* __restrict units) {
    int k = 0;
    for (; k + 4 <= n; k += 4)
        Store(units + k, UnitsOf(Load(sum + k) / count));
    for (; k < n; ++k)
        units[k] = UnitsOf(sum[k] / count);
}

void UnitsToPowerScalar(const double* units, int n, double* power) {
    for (int k = 0; k < n; ++k)
        power[k] = std::exp(units[k] / kUnitsPerNeper);
}

void AveragePowerToUnitsScalar(const double* sum, int n, double count, double* units) {
    for (int k = 0; k < n; ++k) {
        const double p = sum[k] / count;
        units[k] = p > 1.0 ? std::log(p) * kUnitsPerNeper : 0.0;
    }
}
