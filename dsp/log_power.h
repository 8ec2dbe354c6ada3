#pragma once
// The display scale of one transform: log2 of each bin's power, then quarter decibels with 0 dB full
// scale at 520, 0 for -130 dB and below. Tick thread (whoever runs the transform).
//
// packed holds a real transform of n points in the packed layout (Re F_k at k, -Im F_k at n/2 + k).
// For k = 1 .. n/2-1: logPower[k] = log2(Re^2 + Im^2), or 0 where the power is at most 1e-7 or the log
// is negative. For k = 2 .. n/2-1: out[k] = (logPower[k] - reference) * 12.04146 + 520, or 0 where
// that is negative. logPower[0], out[0] and out[1] are not written. n is a power of two from 4 up.

// Vector path: a log of its own (exponent and a polynomial on the mantissa) four bins at a time. Over
// the whole range of powers its logPower differs from the scalar path's by less than 1e-15 of the
// larger of 1 and the value (two units in the last place), and a level below 2048 units (a quarter
// decibel each; full scale is 520) by less than 1e-12 units: it rounds to the same drawn row unless the
// scalar level itself lies within 1e-12 of a half unit.
void LogPowerToDisplay(const double* packed, int n, double reference, double* logPower, double* out);

// Scalar path with the C library's log, one bin at a time: the reference the vector path is held to.
void LogPowerToDisplayScalar(const double* packed, int n, double reference, double* logPower, double* out);
