#pragma once
// Display units (quarter decibels over -130 dB: 40 a decade of power) to linear power relative to
// -130 dB, and back: what averaging spectra in power takes, every bin of every spectrum. Any thread.
#include <numbers>

inline constexpr double kUnitsPerNeper = 40.0 / std::numbers::ln10;

// power[k] = e^(units[k] / kUnitsPerNeper), k = 0 .. n-1. Four bins at a time with an exponential of
// its own (dsp/vec4_math.h), under one unit in the last place from the C library's; a group with a
// bin beyond +-700 nepers, or not a number, goes to the C library.
void UnitsToPower(const double* units, int n, double* power);
// units[k] = ln(sum[k] / count) * kUnitsPerNeper where that quotient exceeds 1 (infinite for an infinite
// one), else 0. The log is the transform's own (dsp/log_power.h): within a few units in the last place
// of the C library's.
void AveragePowerToUnits(const double* sum, int n, double count, double* units);

// The same with the C library's exp and log, a bin at a time: the references the two are held to.
void UnitsToPowerScalar(const double* units, int n, double* power);
void AveragePowerToUnitsScalar(const double* sum, int n, double count, double* units);
