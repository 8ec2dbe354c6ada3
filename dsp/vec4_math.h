#pragma once
// Elementary functions on four doubles at once for the hot kernels (dsp/hot_kernel.h), or on one
// double: the same steps in every lane, no branch, no table. Include only from a kernel's source file.
#include <cstdint>
#include <cstring>
#include <numbers>
#include <type_traits>

#include "dsp/vec4.h"

namespace vec4 {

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

// ln x times scale for a positive normal x. With x = 2^k m, m in [sqrt(1/2), sqrt(2)): k ln 2 scale +
// scale ln m, where ln m = 2 atanh(s) = f - s (f - R) with f = m - 1, s = f / (f + 2) (|s| < 0.172)
// and R a minimax polynomial in s^2 (fdlibm's, relative error below 2^-58). Every lane takes the same
// steps: no branch, no table.
template <typename T>
[[gnu::always_inline]] inline T ScaledLog(T x, double scale) {
    constexpr double kLg1 = 6.666666666666735130e-01, kLg2 = 3.999999999940941908e-01;
    constexpr double kLg3 = 2.857142874366239149e-01, kLg4 = 2.222219843214978396e-01;
    constexpr double kLg5 = 1.818357216161805012e-01, kLg6 = 1.531383769920937332e-01;
    constexpr double kLg7 = 1.479819860511658591e-01;
    const double exponentScale = std::numbers::ln2 * scale;  // what one octave adds
    constexpr uint64_t kRootHalf = 0x3fe6a09e667f3bcd;       // the bits of sqrt(1/2)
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
    return k * exponentScale + lnM * scale;
}

// e^x for x from -700 to 700 (no overflow, no subnormal result): x = k ln 2 + r with k the integer
// nearest x / ln 2 and |r| <= ln 2 / 2 (ln 2 in two parts, the first with k's product exact), and e^r
// by fdlibm's rational form, c = r - t (P1 + t (P2 + t (P3 + t (P4 + t P5)))) with t = r^2, e^r =
// 1 - ((lo - r c / (2 - c)) - hi): under one unit in the last place. The caller keeps other x out.
template <typename T>
[[gnu::always_inline]] inline T Exp(T x) {
    constexpr double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;
    constexpr double kInvLn2 = 1.44269504088896338700e+00;
    constexpr double kP1 = 1.66666666666666019037e-01, kP2 = -2.77777777770155933842e-03;
    constexpr double kP3 = 6.61375632143793436117e-05, kP4 = -1.65339022054652515390e-06;
    constexpr double kP5 = 4.13813679705723846039e-08;
    constexpr double kRound = 0x1.8p52;  // adding it rounds to an integer held in the low bits
    const T shifted = x * kInvLn2 + kRound;
    const T k = shifted - kRound;
    const T hi = x - k * kLn2Hi;
    const T lo = k * kLn2Lo;
    const T r = hi - lo;
    const T t = r * r;
    const T c = r - t * (kP1 + t * (kP2 + t * (kP3 + t * (kP4 + t * kP5))));
    const T y = 1.0 - ((lo - (r * c) / (2.0 - c)) - hi);
    // 2^k y: k added to the exponent field (the low bits of shifted hold k in two's complement).
    return FromBits(ToBits(y) + ((ToBits(shifted) - ToBits(Splat<T>(kRound))) << 52));
}

}  // namespace vec4
