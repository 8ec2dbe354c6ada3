#include "dsp/log_power.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>

#include "dsp/hot_kernel.h"
#include "dsp/vec4.h"

namespace {

constexpr double kLog2E = 1.44269504088896;  // ln P times this is log2 P
constexpr double kUnitsPerLog2 = 12.04146;   // four times 10*log10(2): quarter decibels per log2 unit
constexpr double kFullScaleUnits = 520.0;    // a full-scale 16-bit sine
constexpr double kPowerFloor = 1e-7;

using vec4::Load;
using vec4::Store;
using vec4::Vec;
typedef uint64_t VecBits __attribute__((vector_size(32)));

// The helpers below are always inlined into the kernel, so that each clone gets its own copy. The bits
// are copied with memcpy, which compiles to nothing: the sanitizers' checks misread std::bit_cast of a
// vector type as a load through a null pointer.
template <typename To, typename From>
[[gnu::always_inline]] inline To CopyBits(From x) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &x, sizeof to);
    return to;
}
[[gnu::always_inline]] inline uint64_t ToBits(double x) {
    return CopyBits<uint64_t>(x);
}
[[gnu::always_inline]] inline VecBits ToBits(Vec x) {
    return CopyBits<VecBits>(x);
}
[[gnu::always_inline]] inline double FromBits(uint64_t b) {
    return CopyBits<double>(b);
}
[[gnu::always_inline]] inline Vec FromBits(VecBits b) {
    return CopyBits<Vec>(b);
}
template <typename T>
[[gnu::always_inline]] inline T Splat(double c) {
    if constexpr (std::is_same_v<T, double>) {
        return c;
    } else {
        return T{c, c, c, c};
    }
}

// ln x times kLog2E for a positive normal x. With x = 2^k m, m in [sqrt(1/2), sqrt(2)): k ln 2 kLog2E +
// kLog2E ln m, where ln m = 2 atanh(s) = f - s (f - R) with f = m - 1, s = f / (f + 2) (|s| < 0.172)
// and R a minimax polynomial in s^2 (fdlibm's, relative error below 2^-58). Every lane takes the same
// steps: no branch, no table.
template <typename T>
[[gnu::always_inline]] inline T ScaledLog(T x) {
    constexpr double kLg1 = 6.666666666666735130e-01, kLg2 = 3.999999999940941908e-01;
    constexpr double kLg3 = 2.857142874366239149e-01, kLg4 = 2.222219843214978396e-01;
    constexpr double kLg5 = 1.818357216161805012e-01, kLg6 = 1.531383769920937332e-01;
    constexpr double kLg7 = 1.479819860511658591e-01;
    constexpr double kExponentScale = std::numbers::ln2 * kLog2E;  // what one octave adds
    constexpr uint64_t kRootHalf = 0x3fe6a09e667f3bcd;             // the bits of sqrt(1/2)
    constexpr uint64_t kExponentField = uint64_t{0xfff} << 52;
    constexpr uint64_t kTwo52 = uint64_t{0x433} << 52;  // 2^52, whose low bits hold an integer exactly
    // The bits of x less those of sqrt(1/2) carry k in their top 12 bits (two's complement); taking
    // them from the exponent field of x leaves m. Flipping their sign bit gives k + 2048.
    const auto shifted = ToBits(x) - kRootHalf;
    const T m = FromBits(ToBits(x) - (shifted & kExponentField));
    const T k = FromBits(((shifted >> 52) ^ 0x800) | kTwo52) - (0x1p52 + 2048.0);
    const T f = m - 1.0;  // exact: m lies within a factor of two of 1
    const T s = f / (f + 2.0);
    const T z = s * s, w = z * z;
    const T odd = w * (kLg2 + w * (kLg4 + w * kLg6));
    const T even = z * (kLg1 + w * (kLg3 + w * (kLg5 + w * kLg7)));
    const T lnM = f - s * (f - (even + odd));
    return k * kExponentScale + lnM * kLog2E;
}

// log2 of a bin's power, 0 where the power is at most the floor (or NaN) or the log is negative. An
// infinite power stays infinite, as the C library's log gives.
template <typename T>
[[gnu::always_inline]] inline T LogPower(T power) {
    const T zero = Splat<T>(0.0);
    T lambda = ScaledLog(power);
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
