#pragma once
// Sinusoids in a windowed block, fitted in the time domain. y is the block multiplied by its window
// (y_i = w_i x_i), time t = i - n/2 runs from the window's centre, and every sum is the windowed
// transform X(w) = sum_i y_i e^{-i w t} evaluated at an exact frequency w (radians per sample), not at a
// bin. With a window whose sidelobes are far below the noise, maximising |X(w)| over w is the weighted
// least-squares sine fit, and 2 X(w) / sum_i w_i is the tone's complex amplitude at the centre.
#include <complex>

inline constexpr int kMaxFitTones = 16;
inline constexpr int kMaxSubtractBins = 512;

// X(w) at count frequencies (count <= kMaxFitTones) in one pass over y.
void WindowedDtft(const double* y, int n, const double* omegas, int count, std::complex<double>* out);

// The frequency w near omega0 where |X(w)| peaks: Newton steps on |X(w)|^2 from the first and second
// derivatives of X (sums weighted by t and t^2), each step held within half a bin.
double RefineToneFrequency(const double* y, int n, double omega0);

// Removes from the spectrum (bins 0..n/2 of the windowed block, time from i = 0) what a complex tone
// a/2 e^{i w t} under the 7-term Blackman-Harris window puts into the bins within halfWidth (at most
// kMaxSubtractBins) of it, in closed form. A real tone Re(a e^{i w t}) is this at (w, a) and at (-w, conj a).
void SubtractWindowedTone(std::complex<double>* spectrum, int n, double omega, std::complex<double> amplitude,
                          int halfWidth);
