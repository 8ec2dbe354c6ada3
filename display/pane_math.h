#pragma once
// Conversions of the pane's computed values to pixels. Levels and positions come from measured data, so
// a value beyond int's range (or not a number) must not reach a bare cast.
#include <cmath>

// x truncated toward zero; NaN gives 0, values beyond +-1e9 are limited to it.
inline int TruncToInt(double x) {
    if (!(x == x)) return 0;
    if (x > 1e9) return 1000000000;
    if (x < -1e9) return -1000000000;
    return static_cast<int>(x);
}

// x rounded half away from zero, with the same limits.
inline int RoundToInt(double x) {
    return TruncToInt(std::round(x));
}

// std::lround(x) without the library call, for the hot loops: truncation and the exact remainder
// decide the rounding (x - trunc(x) is exact below 2^52); anything larger, infinite or not a number
// goes to the library.
inline long RoundHalfAway(double x) {
    if (!(x > -0x1p52 && x < 0x1p52)) return std::lround(x);
    const long whole = static_cast<long>(x);
    const double rest = x - static_cast<double>(whole);
    return whole + (rest >= 0.5) - (rest <= -0.5);
}

// Bar height in the linear amplitude scale: the level (display units) as a fraction of full scale.
inline int LinearHeight(double value, int zoom) {
    return TruncToInt(std::pow(10.0, (value / 4.0 - 130.0) / 20.0) * 520.0 * zoom);
}
