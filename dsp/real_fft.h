#pragma once
// A double-precision transform of n real samples (n a power of two, 16 to 2^20) for the readings:
// an n/2-point complex radix-2 transform of the samples taken in pairs, then the split into the n/2 + 1
// bins of the real signal. The tables are built once by the constructor; a transform allocates nothing.
#include <complex>
#include <vector>

class RealFft {
  public:
    explicit RealFft(int n);

    int Length() const { return m_n; }
    // out[k] = sum_i in[i] e^{-2 pi i k i / n} for k = 0..n/2; in and out must not overlap.
    void Forward(const double* in, std::complex<double>* out);

  private:
    int m_n;
    std::vector<std::complex<double>> m_twiddle;  // e^{-2 pi i k / n}, k = 0..n/2-1
    std::vector<int> m_bitRev;                    // bit reversal of n/2 indices
    std::vector<std::complex<double>> m_work;     // n/2 complex points
};
