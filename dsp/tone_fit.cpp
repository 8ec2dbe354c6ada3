#include "dsp/tone_fit.h"

#include "dsp/bh7_window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The phasors of a sum are rebuilt from sin and cos at the start of every chunk, so the rounding of the
// running products never accumulates over more than this many samples.
constexpr int kChunk = 256;
// Tones are processed in groups of this many lanes (unused lanes have frequency 0 and weight 0), so the
// inner loops have a fixed length and vectorise.
constexpr int kLanes = 4;

int PaddedCount(int count) {
    return (count + kLanes - 1) / kLanes * kLanes;
}

struct Phasors {
    double re[kMaxFitTones], im[kMaxFitTones];      // e^{sign i w t} at the current sample
    double stepRe[kMaxFitTones], stepIm[kMaxFitTones];  // e^{sign i w}
};

void StartPhasors(Phasors& p, const double* omegas, int count, double t, double sign) {
    for (int k = 0; k < count; ++k) {
        p.re[k] = std::cos(omegas[k] * t);
        p.im[k] = sign * std::sin(omegas[k] * t);
        p.stepRe[k] = std::cos(omegas[k]);
        p.stepIm[k] = sign * std::sin(omegas[k]);
    }
}

inline void Advance(Phasors& p, int count) {
    for (int k = 0; k < count; ++k) {
        const double re = p.re[k] * p.stepRe[k] - p.im[k] * p.stepIm[k];
        p.im[k] = p.re[k] * p.stepIm[k] + p.im[k] * p.stepRe[k];
        p.re[k] = re;
    }
}

struct Moments {
    std::complex<double> s0, s1, s2;  // sum t^m y e^{-i w t}, m = 0, 1, 2
};

Moments DtftMoments(const double* y, int n, double omega) {
    const double centre = n / 2;
    double r0 = 0, i0 = 0, r1 = 0, i1 = 0, r2 = 0, i2 = 0;
    for (int start = 0; start < n; start += kChunk) {
        const int end = std::min(n, start + kChunk);
        Phasors p;
        StartPhasors(p, &omega, 1, start - centre, -1.0);
        for (int i = start; i < end; ++i) {
            const double t = i - centre;
            const double vr = y[i] * p.re[0], vi = y[i] * p.im[0];
            r0 += vr;
            i0 += vi;
            r1 += t * vr;
            i1 += t * vi;
            r2 += t * t * vr;
            i2 += t * t * vi;
            Advance(p, 1);
        }
    }
    return {{r0, i0}, {r1, i1}, {r2, i2}};
}

}  // namespace

namespace {

template <int Lanes>
void WindowedDtftLanes(const double* y, int n, const double* omegas, double* accRe, double* accIm) {
    const double centre = n / 2;
    for (int start = 0; start < n; start += kChunk) {
        const int end = std::min(n, start + kChunk);
        Phasors p;
        StartPhasors(p, omegas, Lanes, start - centre, -1.0);
        for (int i = start; i < end; ++i) {
            for (int k = 0; k < Lanes; ++k) {
                accRe[k] += y[i] * p.re[k];
                accIm[k] += y[i] * p.im[k];
            }
            Advance(p, Lanes);
        }
    }
}

}  // namespace

void WindowedDtft(const double* y, int n, const double* omegas, int count, std::complex<double>* out) {
    double padded[kMaxFitTones] = {};
    std::copy(omegas, omegas + count, padded);
    double accRe[kMaxFitTones] = {}, accIm[kMaxFitTones] = {};
    if (count == 1)
        WindowedDtftLanes<1>(y, n, padded, accRe, accIm);
    else
        for (int group = 0; group < PaddedCount(count); group += kLanes)
            WindowedDtftLanes<kLanes>(y, n, padded + group, accRe + group, accIm + group);
    for (int k = 0; k < count; ++k)
        out[k] = {accRe[k], accIm[k]};
}

double RefineToneFrequency(const double* y, int n, double omega0) {
    const double halfBin = std::numbers::pi / n;
    double omega = omega0;
    for (int iteration = 0; iteration < 8; ++iteration) {
        const Moments m = DtftMoments(y, n, omega);
        // X' = -i s1 and X'' = -s2, so with P = |X|^2: P' = 2 Re(conj(X) X'), P'' = 2 (|X'|^2 + Re(conj(X) X'')).
        const std::complex<double> d1 = std::complex<double>(0.0, -1.0) * m.s1;
        const std::complex<double> d2 = -m.s2;
        const double slope = std::real(std::conj(m.s0) * d1);
        const double curvature = std::norm(d1) + std::real(std::conj(m.s0) * d2);
        double step = curvature < 0.0 ? -slope / curvature : std::copysign(halfBin, slope);
        step = std::clamp(step, -halfBin, halfBin);
        omega += step;
        // Newton converges quadratically: after a step this small the next would be below 1e-10 of a bin.
        if (std::abs(step) < 1e-5 * halfBin) break;
    }
    return omega;
}

void SubtractWindowedTone(std::complex<double>* spectrum, int n, double omega, std::complex<double> amplitude,
                          int halfWidth) {
    // The window is sum_m c_m e^{2 pi i m i / n} (c_0 = a_0, c_{+-m} = (-1)^m a_m / 2), so the tone's
    // bin k is (a / 2) e^{-i w n/2} sum_m c_m G(k - m) with G(j) = sum_i e^{i (w - 2 pi j / n) i}. With
    // the tone at bin b + d (b whole, |d| <= 1/2) and u = b + d - j, that is
    //     (a / 2) (-1)^b sum_m c_m sin(pi d) e^{-i pi u / n} / sin(pi u / n),
    // exact in d however small (the ratio is n at u = 0), so a tone on a bin is removed as exactly as any.
    halfWidth = std::min(halfWidth, kMaxSubtractBins);
    const double position = omega * n / (2.0 * std::numbers::pi);
    const long b = std::lround(position);
    const double d = position - static_cast<double>(b);
    const double sinPiD = std::sin(std::numbers::pi * d);
    const std::complex<double> scale = 0.5 * amplitude * ((b & 1) != 0 ? -1.0 : 1.0);
    double c[2 * kBh7Terms - 1];
    for (int m = 0; m < kBh7Terms; ++m) {
        c[kBh7Terms - 1 + m] = c[kBh7Terms - 1 - m] = (m % 2 != 0 ? -0.5 : 0.5) * kBh7Coefs[m];
    }
    c[kBh7Terms - 1] = kBh7Coefs[0];
    const long first = std::max(0L, b - halfWidth), last = std::min(static_cast<long>(n / 2), b + halfWidth);
    if (first > last) return;
    // G for every j that the bins first..last reach, j = first - 6 .. last + 6.
    constexpr int reach = kBh7Terms - 1;
    std::complex<double> g[2 * kMaxSubtractBins + 2 * reach + 1];
    const long j0 = first - reach;
    for (long j = j0; j <= last + reach; ++j) {
        const double u = static_cast<double>(b - j) + d;
        const double angle = std::numbers::pi * u / n;
        g[j - j0] = u == 0.0 ? std::complex<double>(n, 0.0) : std::polar(sinPiD / std::sin(angle), -angle);
    }
    for (long k = first; k <= last; ++k) {
        std::complex<double> sum = 0.0;
        for (int m = -reach; m <= reach; ++m)
            sum += c[reach + m] * g[k - m - j0];
        spectrum[k] -= scale * sum;
    }
}
