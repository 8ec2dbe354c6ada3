#pragma once
// The A-weighting curve of sound level meters, as a power gain normalised to 1 at 1 kHz.

// |A(f)|^2 at f Hz (f >= 0): poles at 20.6 Hz (double), 107.7 Hz, 737.9 Hz and 12194 Hz (double), four
// zeros at 0 Hz.
double AWeightingPower(double f);
