#include "dsp/fft_passes.h"

#include <cmath>
#include <cstring>

#include "dsp/hot_kernel.h"
#include "dsp/vec4.h"

// In tiles of 8 x 8: with n = 2^L, index i = a 2^(L-3) + 8 m + c (a, c < 8) reverses to
// rev3(c) 2^(L-3) + rev(m) 8 + rev3(a). For one m the tile reads eight runs of eight consecutive inputs
// and writes eight runs of eight consecutive outputs, so every access uses whole cache lines.
void BitReverseCopy(const double* __restrict x, const int32_t* __restrict bitRev, int n,
                    double* __restrict y) {
    if (n < 64) {
        for (int k = 0; k < n; ++k)
            y[k] = x[bitRev[k]];
        return;
    }
    static constexpr int kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int stride = n / 8;
    for (int m = 0; m < stride / 8; ++m) {
        // The rows lie n/8 apart, a power of two that maps them all to one cache set: gather the tile
        // first, then write it, so the eight input lines and the eight output lines do not evict
        // each other.
        double tile[8][8];
        for (int a = 0; a < 8; ++a)
            std::memcpy(tile[kRev3[a]], x + a * stride + 8 * m, sizeof tile[0]);
        const int revM8 = bitRev[8 * m];  // rev(m) * 8
        for (int c = 0; c < 8; ++c) {
            double* out = y + kRev3[c] * stride + revM8;
            for (int ra = 0; ra < 8; ++ra)
                out[ra] = tile[ra][c];
        }
    }
}

void FirstPass(const double* __restrict ordered, int begin, int end, double* __restrict out) {
    for (int g = begin; g < end; g += 4) {
        const double c0 = ordered[g], c1 = ordered[g + 1], c2 = ordered[g + 2], c3 = ordered[g + 3];
        const double s01 = c0 + c1, s23 = c2 + c3;
        out[g] = s01 + s23;
        out[g + 1] = c0 - c1;
        out[g + 2] = s01 - s23;
        out[g + 3] = c2 - c3;
    }
}

namespace {

using vec4::Load;
using vec4::Store;
using vec4::Vec;

inline Vec Reverse(Vec v) {
    return __builtin_shufflevector(v, v, 3, 2, 1, 0);
}
// Lanes l = 0..3 hold p[-l]: a run read downwards from p.
inline Vec LoadDown(const double* p) {
    return Reverse(Load(p - 3));
}
inline void StoreDown(double* p, Vec v) {
    Store(p - 3, Reverse(v));
}

// The butterfly of one pass at index j of a pair A, B of packed blocks of size d (h = d/2): the four
// outputs at j, d - j, d + j and 2d - j. T is a double or a Vec of four consecutive j.
template <typename T>
struct Quad {
    T atJ, atDMinusJ, atDPlusJ, at2DMinusJ;
};

template <typename T>
inline Quad<T> Butterfly(T aJ, T aHPlusJ, T bJ, T bHPlusJ, T c, T s) {
    const T g = c * bJ - s * bHPlusJ;
    const T hh = s * bJ + c * bHPlusJ;
    return {aJ + g, aJ - g, hh + aHPlusJ, hh - aHPlusJ};
}

// Four vectors as the rows of a 4 x 4 matrix, turned into its columns in place.
inline void Transpose(Vec& a, Vec& b, Vec& c, Vec& d) {
    const Vec ab0 = __builtin_shufflevector(a, b, 0, 4, 2, 6),
              ab1 = __builtin_shufflevector(a, b, 1, 5, 3, 7);
    const Vec cd0 = __builtin_shufflevector(c, d, 0, 4, 2, 6),
              cd1 = __builtin_shufflevector(c, d, 1, 5, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    c = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

// The transform of 16 windowed points in bit-reversed order into one packed block of 16, for four
// blocks side by side (one in each lane): the 4-point pass, then the two passes to 16 exactly as the
// combining passes do them (the same operations in the same order, so the same bits).
inline void Block16(Vec x[16], const double* cos16) {
    Vec p[16];
    for (int g = 0; g < 16; g += 4) {
        const Vec s01 = x[g] + x[g + 1], s23 = x[g + 2] + x[g + 3];
        p[g] = s01 + s23;
        p[g + 1] = x[g] - x[g + 1];
        p[g + 2] = s01 - s23;
        p[g + 3] = x[g + 2] - x[g + 3];
    }
    // Blocks of 4 (P0..P3 at 0, 4, 8, 12) into Q0, Q1 of 8, then R of 16, as CombineTwoPasses with d = 4.
    const Vec q00 = p[0] + p[4], q0d = p[0] - p[4], q0h = p[2], q0dh = p[6];
    const Vec q10 = p[8] + p[12], q1d = p[8] - p[12], q1h = p[10], q1dh = p[14];
    x[0] = q00 + q10;
    x[8] = q00 - q10;
    x[4] = q0d;
    x[12] = q1d;
    const Vec c8 = Vec{} + cos16[2];
    const Quad<Vec> mid = Butterfly(q0h, q0dh, q1h, q1dh, c8, c8);
    x[2] = mid.atJ;
    x[6] = mid.atDMinusJ;
    x[10] = mid.atDPlusJ;
    x[14] = mid.at2DMinusJ;
    const Vec root = Vec{} + std::sqrt(2.0) * 0.5, c1 = Vec{} + cos16[1], s1 = Vec{} + cos16[3];
    const Quad<Vec> a = Butterfly(p[1], p[3], p[5], p[7], root, root);
    const Quad<Vec> b = Butterfly(p[9], p[11], p[13], p[15], root, root);
    const Quad<Vec> lo = Butterfly(a.atJ, a.atDPlusJ, b.atJ, b.atDPlusJ, c1, s1);
    x[1] = lo.atJ;
    x[7] = lo.atDMinusJ;
    x[9] = lo.atDPlusJ;
    x[15] = lo.at2DMinusJ;
    const Quad<Vec> hi = Butterfly(a.atDMinusJ, a.at2DMinusJ, b.atDMinusJ, b.at2DMinusJ, s1, c1);
    x[3] = hi.atJ;
    x[5] = hi.atDMinusJ;
    x[11] = hi.atDPlusJ;
    x[13] = hi.at2DMinusJ;
}

}  // namespace

// A tile is two runs of 8 in each of 8 rows n/8 apart (the runs at 8m and 8(m + n/128)): point i of
// the block of 16 for column c is at row rev3(i mod 8), run i / 8, column c, and that block's place in
// the bit-reversed order is rev3(c) n/8 + rev(m) 8 (rev(m) even here). The tile is windowed into a
// small contiguous array whose rows are the blocks' points, so four columns at a time load as Vecs
// with one block in each lane, and the results turn into rows of the blocks for the stores.
VARNEL_HOT_KERNEL void FirstPassesFromInput(const double* __restrict x, const double* __restrict window,
                                            const int32_t* __restrict bitRev, int n,
                                            const double* __restrict cos16, double* __restrict out) {
    static constexpr int kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int stride = n / 8;
    const int runs = n / 128;
    for (int m = 0; m < runs; ++m) {
        alignas(32) double tile[16][8];
        for (int run = 0; run < 2; ++run) {
            for (int a = 0; a < 8; ++a) {
                const int at = a * stride + 8 * (m + run * runs);
                double* row = tile[8 * run + kRev3[a]];
                Store(row, Load(window + at) * Load(x + at));
                Store(row + 4, Load(window + at + 4) * Load(x + at + 4));
            }
        }
        const int revM8 = bitRev[8 * m];
        for (int c0 = 0; c0 < 8; c0 += 4) {
            Vec v[16];
            for (int i = 0; i < 16; ++i)
                v[i] = Load(tile[i] + c0);
            Block16(v, cos16);
            for (int t = 0; t < 4; ++t) {
                Transpose(v[4 * t], v[4 * t + 1], v[4 * t + 2], v[4 * t + 3]);
                for (int b = 0; b < 4; ++b)
                    Store(out + kRev3[c0 + b] * stride + revM8 + 4 * t, v[4 * t + b]);
            }
        }
    }
}

VARNEL_HOT_KERNEL void CombinePass(const double* __restrict in, int n, int d, double* __restrict out,
                                   const double* __restrict cosines, const double* __restrict sinesEnd) {
    const int h = d / 2;
    for (int base = 0; base < n; base += 2 * d) {
        const double* __restrict a = in + base;
        const double* __restrict b = in + base + d;
        double* __restrict o = out + base;
        o[0] = a[0] + b[0];
        o[d] = a[0] - b[0];
        o[h] = a[h];
        o[d + h] = b[h];
        for (int j = 1; j < h; ++j) {
            const Quad<double> q = Butterfly(a[j], a[h + j], b[j], b[h + j], cosines[j], sinesEnd[-j]);
            o[j] = q.atJ;
            o[d - j] = q.atDMinusJ;
            o[d + j] = q.atDPlusJ;
            o[2 * d - j] = q.at2DMinusJ;
        }
    }
}

namespace {

// Loads and stores of one double or of four consecutive ones; "Down" reads or writes p[-l] in lane l.
template <typename T>
T LoadUp(const double* p);
template <>
inline double LoadUp<double>(const double* p) {
    return *p;
}
template <>
inline Vec LoadUp<Vec>(const double* p) {
    return Load(p);
}
template <typename T>
T LoadDownAs(const double* p);
template <>
inline double LoadDownAs<double>(const double* p) {
    return *p;
}
template <>
inline Vec LoadDownAs<Vec>(const double* p) {
    return LoadDown(p);
}
inline void StoreUp(double* p, double v) {
    *p = v;
}
inline void StoreUp(double* p, Vec v) {
    Store(p, v);
}
inline void StoreDownAs(double* p, double v) {
    *p = v;
}
inline void StoreDownAs(double* p, Vec v) {
    StoreDown(p, v);
}

// Both passes at index j (lanes j, j+1, ... when T is a Vec) of the run of 4d values at p0, into r.
template <typename T>
inline void TwoPassStep(const double* __restrict p0, double* __restrict r, int d, int j,
                        const double* __restrict cosines1, const double* __restrict sinesEnd1,
                        const double* __restrict cosines2, const double* __restrict sinesEnd2) {
    const int h = d / 2;
    const double* __restrict p1 = p0 + d;
    const double* __restrict p2 = p0 + 2 * d;
    const double* __restrict p3 = p0 + 3 * d;
    const T c1 = LoadUp<T>(cosines1 + j), s1 = LoadDownAs<T>(sinesEnd1 - j);
    // First pass: Q0 (from P0, P1) and Q1 (from P2, P3) at j, d - j, d + j and 2d - j.
    const Quad<T> a =
        Butterfly(LoadUp<T>(p0 + j), LoadUp<T>(p0 + h + j), LoadUp<T>(p1 + j), LoadUp<T>(p1 + h + j), c1, s1);
    const Quad<T> b =
        Butterfly(LoadUp<T>(p2 + j), LoadUp<T>(p2 + h + j), LoadUp<T>(p3 + j), LoadUp<T>(p3 + h + j), c1, s1);
    // Second pass at k = j: Q[k] and Q[d + k] are the first pass's outputs at j and d + j.
    const T c2 = LoadUp<T>(cosines2 + j), s2 = LoadDownAs<T>(sinesEnd2 - j);
    const Quad<T> lo = Butterfly(a.atJ, a.atDPlusJ, b.atJ, b.atDPlusJ, c2, s2);
    StoreUp(r + j, lo.atJ);
    StoreDownAs(r + 2 * d - j, lo.atDMinusJ);
    StoreUp(r + 2 * d + j, lo.atDPlusJ);
    StoreDownAs(r + 4 * d - j, lo.at2DMinusJ);
    // Second pass at k = d - j (running downwards across lanes): the outputs at d - j and 2d - j. Its
    // twiddles are those at j swapped, as cos(pi (d - j) / 2d) = sin(pi j / 2d): the cosine table read
    // downwards from d is the sine table.
    const Quad<T> hi = Butterfly(a.atDMinusJ, a.at2DMinusJ, b.atDMinusJ, b.at2DMinusJ, s2, c2);
    StoreDownAs(r + d - j, hi.atJ);
    StoreUp(r + d + j, hi.atDMinusJ);
    StoreDownAs(r + 3 * d - j, hi.atDPlusJ);
    StoreUp(r + 3 * d + j, hi.at2DMinusJ);
}

}  // namespace

// In each run of 4d values, the first pass makes Q0 from blocks P0, P1 and Q1 from P2, P3 (size 2d);
// the second makes R (size 4d) from Q0, Q1. The second pass at index k reads Q[k] and Q[d + k]; for
// k = j and k = d - j these are exactly the four outputs of the first pass at index j, so one loop over
// j = 1 .. d/2-1 carries both, and k = 0, d/2 and d come from the first pass's fixed positions.
VARNEL_HOT_KERNEL void CombineTwoPasses(const double* __restrict in, int n, int d, double* __restrict out,
                                        const double* __restrict cosines1, const double* __restrict sinesEnd1,
                                        const double* __restrict cosines2,
                                        const double* __restrict sinesEnd2) {
    const int h = d / 2;
    for (int base = 0; base < n; base += 4 * d) {
        const double* __restrict p0 = in + base;
        const double* __restrict p1 = p0 + d;
        const double* __restrict p2 = p0 + 2 * d;
        const double* __restrict p3 = p0 + 3 * d;
        double* __restrict r = out + base;

        // First pass, fixed positions: Q[0], Q[d], Q[h], Q[d + h].
        const double q00 = p0[0] + p1[0], q0d = p0[0] - p1[0], q0h = p0[h], q0dh = p1[h];
        const double q10 = p2[0] + p3[0], q1d = p2[0] - p3[0], q1h = p2[h], q1dh = p3[h];
        // Second pass, k = 0 and k = d (its fixed positions), then k = h.
        r[0] = q00 + q10;
        r[2 * d] = q00 - q10;
        r[d] = q0d;
        r[3 * d] = q1d;
        const Quad<double> mid = Butterfly(q0h, q0dh, q1h, q1dh, cosines2[h], sinesEnd2[-h]);
        r[h] = mid.atJ;
        r[2 * d - h] = mid.atDMinusJ;
        r[2 * d + h] = mid.atDPlusJ;
        r[4 * d - h] = mid.at2DMinusJ;

        // Four j at a time: j = 1..7 in two steps that overlap at j = 4 (harmless, as the pass writes
        // a buffer it does not read), then eight at a time from j = 8, so that the upward runs are read
        // as whole cache lines: in the large blocks all eight runs map to one cache set, and a line
        // left half read would be evicted before its second half is needed. Blocks too small for a
        // step of four go one j at a time.
        if (h >= 8) {
            TwoPassStep<Vec>(p0, r, d, 1, cosines1, sinesEnd1, cosines2, sinesEnd2);
            TwoPassStep<Vec>(p0, r, d, 4, cosines1, sinesEnd1, cosines2, sinesEnd2);
            for (int j = 8; j < h; j += 8) {
                TwoPassStep<Vec>(p0, r, d, j, cosines1, sinesEnd1, cosines2, sinesEnd2);
                TwoPassStep<Vec>(p0, r, d, j + 4, cosines1, sinesEnd1, cosines2, sinesEnd2);
            }
        } else {
            for (int j = 1; j < h; ++j)
                TwoPassStep<double>(p0, r, d, j, cosines1, sinesEnd1, cosines2, sinesEnd2);
        }
    }
}
