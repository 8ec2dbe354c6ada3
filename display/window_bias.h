#pragma once
// The peak fit's bias for windows whose log spectrum is not a parabola. The Gaussian window's is one,
// so its fit is exact; the four-term Blackman-Harris main lobe is flatter at the top than a parabola,
// and the fit reads the offset slightly towards the nearer bin and the level slightly high. Both
// biases depend only on the fitted offset and are removed with small polynomials fitted offline to the
// window's exact transform (tools/design_blackman_correction.py).

inline constexpr int kBlackmanOffsetTerms = 4;
inline constexpr int kBlackmanLevelTerms = 4;
extern const double s_blackmanOffsetCoef[kBlackmanOffsetTerms];
extern const double s_blackmanLevelCoef[kBlackmanLevelTerms];

// Corrects a fitted offset *delta (bins, -0.5..0.5) and level *top (display units) for the window
// (WindowType). Nothing changes at delta = 0, nor for the offset at +-0.5, where the fit is exact.
void RemoveWindowBias(int windowType, double* delta, double* top);
