/*
 * Packs each even-indexed sample as the real part and the following odd-indexed one as the
 * imaginary part of a half-length complex point. Forward loads these points in bit-reversed order,
 * Passes transforms them in place, and Forward then separates the even and odd spectra and joins
 * them into the output bins. The constructor's tables stay fixed, but every Forward overwrites
 * m_re and m_im, so calls on one object must not run at the same time.
 */
#include "dsp/real_fft.h"

#include <cmath>
#include <numbers>

RealFft::RealFft(int n)
    : m_n(n),
      m_passRe(static_cast<size_t>(n / 2)),
      m_passIm(static_cast<size_t>(n / 2)),
      m_splitRe(static_cast<size_t>(n / 2)),
      m_splitIm(static_cast<size_t>(n / 2)),
      m_bitRev(static_cast<size_t>(n / 2)),
      m_re(static_cast<size_t>(n / 2)),
      m_im(static_cast<size_t>(n / 2)) {
    const int half = n / 2;
    // Each twiddle straight from sin and cos, so no error accumulates along a table.
    for (int k = 0; k < half; ++k) {
        m_splitRe[static_cast<size_t>(k)] = std::cos(2.0 * std::numbers::pi * k / n);
        m_splitIm[static_cast<size_t>(k)] = -std::sin(2.0 * std::numbers::pi * k / n);
    }
    // The pass tables pack without gaps: for n = 16, h = 1, 2, 4 fill slots 1, 2..3 and 4..7, and
    // slot 0 is never used.
    for (int h = 1; h < half; h <<= 1)
        for (int j = 0; j < h; ++j) {
            m_passRe[static_cast<size_t>(h + j)] = std::cos(std::numbers::pi * j / h);
            m_passIm[static_cast<size_t>(h + j)] = -std::sin(std::numbers::pi * j / h);
        }
    int bits = 0;
    while ((1 << bits) < half)
        ++bits;
    // For n = 16 there are 3 index bits, so i = 1 (001) maps to 4 (100).
    for (int i = 0; i < half; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        m_bitRev[static_cast<size_t>(i)] = r;
    }
}

// Expects bit-reversed input and leaves the unscaled spectrum in natural order.
void RealFft::Passes() {
    const int half = m_n / 2;
    double* re = m_re.data();
    double* im = m_im.data();
    // Lengths 2 and 4 together: their twiddles are 1 and -i.
    for (int s = 0; s < half; s += 4) {
        const double r0 = re[s] + re[s + 1], i0 = im[s] + im[s + 1];
        const double r1 = re[s] - re[s + 1], i1 = im[s] - im[s + 1];
        const double r2 = re[s + 2] + re[s + 3], i2 = im[s + 2] + im[s + 3];
        const double r3 = re[s + 2] - re[s + 3], i3 = im[s + 2] - im[s + 3];
        re[s] = r0 + r2, im[s] = i0 + i2;
        re[s + 2] = r0 - r2, im[s + 2] = i0 - i2;
        // (r3 + i i3) (-i) = i3 - i r3
        re[s + 1] = r1 + i3, im[s + 1] = i1 - r3;
        re[s + 3] = r1 - i3, im[s + 3] = i1 + r3;
    }
    // Starts at 4 because the loop above has already joined the points into groups of four.
    for (int h = 4; h < half; h <<= 1) {
        const double* wr = m_passRe.data() + h;
        const double* wi = m_passIm.data() + h;
        for (int start = 0; start < half; start += 2 * h) {
            double* ar = re + start;
            double* ai = im + start;
            double* br = ar + h;
            double* bi = ai + h;
            for (int j = 0; j < h; ++j) {
                const double tr = br[j] * wr[j] - bi[j] * wi[j];
                const double ti = br[j] * wi[j] + bi[j] * wr[j];
                // The difference is stored first, since it needs ar[j] and ai[j] before the sum
                // overwrites them.
                br[j] = ar[j] - tr;
                bi[j] = ai[j] - ti;
                ar[j] += tr;
                ai[j] += ti;
            }
        }
    }
}

void RealFft::Forward(const double* in, std::complex<double>* out) {
    const int half = m_n / 2;
    for (int i = 0; i < half; ++i) {
        const int j = m_bitRev[static_cast<size_t>(i)];
        m_re[static_cast<size_t>(i)] = in[2 * j];
        m_im[static_cast<size_t>(i)] = in[2 * j + 1];
    }
    Passes();
    const double* re = m_re.data();
    const double* im = m_im.data();
    // Split: X[k] = (Z[k] + conj Z[h-k]) / 2 - i e^{-2 pi i k / n} (Z[k] - conj Z[h-k]) / 2.
    out[0] = {re[0] + im[0], 0.0};
    // Bin 0 has no partner at half - k inside the arrays, so both end bins come from Z[0]: the odd
    // part's twiddle is 1 at bin 0 and -1 here.
    out[half] = {re[0] - im[0], 0.0};
    for (int k = 1; k < half; ++k) {
        const double evenRe = 0.5 * (re[k] + re[half - k]), evenIm = 0.5 * (im[k] - im[half - k]);
        // -i (Z[k] - conj Z[h-k]) / 2
        const double oddRe = 0.5 * (im[k] + im[half - k]), oddIm = -0.5 * (re[k] - re[half - k]);
        const double wr = m_splitRe[static_cast<size_t>(k)], wi = m_splitIm[static_cast<size_t>(k)];
        out[k] = {evenRe + wr * oddRe - wi * oddIm, evenIm + wr * oddIm + wi * oddRe};
    }
}
