#include "dsp/real_fft.h"

#include <cmath>
#include <numbers>

RealFft::RealFft(int n) : m_n(n), m_twiddle(static_cast<size_t>(n / 2)), m_bitRev(static_cast<size_t>(n / 2)),
                          m_work(static_cast<size_t>(n / 2)) {
    const int half = n / 2;
    // Each twiddle straight from sin and cos, so no error accumulates along the table.
    for (int k = 0; k < half; ++k)
        m_twiddle[static_cast<size_t>(k)] = std::polar(1.0, -2.0 * std::numbers::pi * k / n);
    int bits = 0;
    while ((1 << bits) < half)
        ++bits;
    for (int i = 0; i < half; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        m_bitRev[static_cast<size_t>(i)] = r;
    }
}

void RealFft::Forward(const double* in, std::complex<double>* out) {
    const int half = m_n / 2;
    std::complex<double>* z = m_work.data();
    for (int i = 0; i < half; ++i) {
        const int j = m_bitRev[static_cast<size_t>(i)];
        z[i] = {in[2 * j], in[2 * j + 1]};
    }
    // Radix-2 passes over the half-length transform; its twiddles are every other one of the table.
    for (int len = 2; len <= half; len <<= 1) {
        const int step = m_n / len;  // e^{-2 pi i j / len} = m_twiddle[j * step]
        const int h = len / 2;
        for (int start = 0; start < half; start += len) {
            std::complex<double>* a = z + start;
            std::complex<double>* b = a + h;
            for (int j = 0; j < h; ++j) {
                const std::complex<double> w = m_twiddle[static_cast<size_t>(j * step)];
                const double br = b[j].real() * w.real() - b[j].imag() * w.imag();
                const double bi = b[j].real() * w.imag() + b[j].imag() * w.real();
                const double ar = a[j].real(), ai = a[j].imag();
                a[j] = {ar + br, ai + bi};
                b[j] = {ar - br, ai - bi};
            }
        }
    }
    // Split: X[k] = (Z[k] + conj Z[h-k]) / 2 - i e^{-2 pi i k / n} (Z[k] - conj Z[h-k]) / 2.
    out[0] = {z[0].real() + z[0].imag(), 0.0};
    out[half] = {z[0].real() - z[0].imag(), 0.0};
    for (int k = 1; k < half; ++k) {
        const std::complex<double> a = z[k], b = std::conj(z[half - k]);
        const std::complex<double> even = 0.5 * (a + b);
        const std::complex<double> odd = std::complex<double>(0.0, -0.5) * (a - b);
        out[k] = even + m_twiddle[static_cast<size_t>(k)] * odd;
    }
}
