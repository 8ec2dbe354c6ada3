#pragma once
// A double-precision transform of n real samples (n a power of two, 16 to 2^20) for the readings:
// an n/2-point complex radix-2 transform of the samples taken in pairs, then the split into the n/2 + 1
// bins of the real signal. The tables are built once by the constructor; a transform allocates nothing.
// Real and imaginary parts live in separate arrays and each pass has its twiddles side by side, so the
// inner loops run over contiguous memory and vectorise.
#include <complex>
#include <vector>

class RealFft {
  public:
    explicit RealFft(int n);

    int Length() const { return m_n; }
    // out[k] = sum_i in[i] e^{-2 pi i k i / n} for k = 0..n/2; in and out must not overlap.
    void Forward(const double* in, std::complex<double>* out);

  private:
    void Passes();

    int m_n;
    // Pass of length len (half h = len / 2) reads its twiddles e^{-2 pi i j / len} at [h + j], j < h.
    std::vector<double> m_passRe, m_passIm;
    std::vector<double> m_splitRe, m_splitIm;  // e^{-2 pi i k / n}, k = 0..n/2-1
    std::vector<int> m_bitRev;                 // bit reversal of n/2 indices
    std::vector<double> m_re, m_im;            // the n/2 complex points
};
