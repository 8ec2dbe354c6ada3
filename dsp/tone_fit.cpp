#include "dsp/tone_fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The phasors of a sum are rebuilt from sin and cos at the start of every chunk, so the rounding of the
// running products never accumulates over more than this many samples.
constexpr int kChunk = 256;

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

void WindowedDtft(const double* y, int n, const double* omegas, int count, std::complex<double>* out) {
    const double centre = n / 2;
    double accRe[kMaxFitTones] = {}, accIm[kMaxFitTones] = {};
    for (int start = 0; start < n; start += kChunk) {
        const int end = std::min(n, start + kChunk);
        Phasors p;
        StartPhasors(p, omegas, count, start - centre, -1.0);
        for (int i = start; i < end; ++i) {
            for (int k = 0; k < count; ++k) {
                accRe[k] += y[i] * p.re[k];
                accIm[k] += y[i] * p.im[k];
            }
            Advance(p, count);
        }
    }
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
        if (std::abs(step) < 1e-9 * halfBin) break;  // far below the noise's own spread
    }
    return omega;
}

void SubtractTones(double* x, int n, const double* omegas, const std::complex<double>* amplitudes, int count) {
    const double centre = n / 2;
    double aRe[kMaxFitTones], aIm[kMaxFitTones];
    for (int k = 0; k < count; ++k) {
        aRe[k] = amplitudes[k].real();
        aIm[k] = amplitudes[k].imag();
    }
    for (int start = 0; start < n; start += kChunk) {
        const int end = std::min(n, start + kChunk);
        Phasors p;
        StartPhasors(p, omegas, count, start - centre, 1.0);
        for (int i = start; i < end; ++i) {
            double sum = 0.0;
            for (int k = 0; k < count; ++k)
                sum += aRe[k] * p.re[k] - aIm[k] * p.im[k];
            x[i] -= sum;
            Advance(p, count);
        }
    }
}
