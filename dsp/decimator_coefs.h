#pragma once
// Coefficient tables of the analysis decimators.

// The 15 outer coefficients of the 59-tap half-band FIR, from the outermost tap (distance 29 from the
// centre) inward to distance 1. The centre tap is 0.5; taps at even distances are zero.
extern const double s_halfBandCoef[15];

// The 255 taps of the final decimate-by-2 FIR, index 127 the centre.
extern const double s_finalCoef[255];
