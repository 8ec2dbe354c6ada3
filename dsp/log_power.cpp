#include "dsp/log_power.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>

#include "dsp/hot_kernel.h"
#include "dsp/vec4.h"
#include "dsp/vec4_math.h"

namespace {

constexpr double kLog2E = 1.44269504088896;  // ln P times this is log2 P
constexpr double kUnitsPerLog2 = 12.04146;   // four times 10*log10(2): quarter decibels per log2 unit
constexpr double kFullScaleUnits = 520.0;    // a full-scale 16-bit sine
constexpr double kPowerFloor = 1e-7;

using vec4::Load;
using vec4::ScaledLog;
using vec4::Splat;
using vec4::Store;
using vec4::Vec;

// log2 of a bin's power, 0 where the power is at most the floor (or NaN) or the log is negative. An
// infinite power stays infinite, as the C library's log gives.
template <typename T>
[[gnu::always_inline]] inline T LogPower(T power) {
    const T zero = Splat<T>(0.0);
    T lambda = ScaledLog(power, kLog2E);
    lambda = lambda > zero ? lambda : zero;
    lambda = power == Splat<T>(std::numeric_limits<double>::infinity()) ? power : lambda;
    return power > Splat<T>(kPowerFloor) ? lambda : zero;
}

template <typename T>
[[gnu::always_inline]] inline T DisplayLevel(T lambda, double reference) {
    const T v = (lambda - reference) * kUnitsPerLog2 + kFullScaleUnits;
    return v > Splat<T>(0.0) ? v : Splat<T>(0.0);
}

}  // namespace

// Bin 1 alone, then bins 2 .. half-1 four at a time; the last group starts at half - 4 and may repeat
// a few bins, which rewrites the same values. Transforms too short for one group go a bin at a time
// through the same arithmetic.
VARNEL_HOT_KERNEL void LogPowerToDisplay(const double* __restrict packed, int n, double reference,
                                         double* __restrict logPower, double* __restrict out) {
    const int half = n / 2;
    const double* __restrict re = packed;
    const double* __restrict im = packed + half;
    logPower[1] = LogPower(re[1] * re[1] + im[1] * im[1]);
    if (half - 2 < 8) {
        for (int k = 2; k < half; ++k) {
            logPower[k] = LogPower(re[k] * re[k] + im[k] * im[k]);
            out[k] = DisplayLevel(logPower[k], reference);
        }
        return;
    }
    // Two groups per step: their independent chains of dependent operations overlap.
    for (int k = 2;; k += 8) {
        k = k < half - 8 ? k : half - 8;
        const Vec r0 = Load(re + k), i0 = Load(im + k), r1 = Load(re + k + 4), i1 = Load(im + k + 4);
        const Vec lambda0 = LogPower(r0 * r0 + i0 * i0), lambda1 = LogPower(r1 * r1 + i1 * i1);
        Store(logPower + k, lambda0);
        Store(logPower + k + 4, lambda1);
        Store(out + k, DisplayLevel(lambda0, reference));
        Store(out + k + 4, DisplayLevel(lambda1, reference));
        if (k == half - 8) break;
    }
}

void LogPowerToDisplayScalar(const double* packed, int n, double reference, double* logPower, double* out) {
    const int half = n / 2;
    const double* x = packed;
    for (int k = 1; k < half; ++k) {
        const double power = x[k] * x[k] + x[half + k] * x[half + k];
        double lambda = 0.0;
        if (power > kPowerFloor) {
            lambda = std::log(power) * kLog2E;
            if (lambda < 0.0) lambda = 0.0;
        }
        logPower[k] = lambda;
    }
    for (int i = 2; i < half; ++i) {
        const double v = (logPower[i] - reference) * kUnitsPerLog2 + kFullScaleUnits;
        out[i] = v < 0.0 ? 0.0 : v;
    }
}
