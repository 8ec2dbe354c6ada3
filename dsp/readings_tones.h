#pragma once
// The tones of a block for the readings: the fundamental, a second tone when there is one, and the
// intermodulation products of the pair. Internal to dsp/readings.cpp.
#include <complex>

#include "dsp/readings.h"

struct TonePick {
    bool found = false;
    double omega = 0.0;               // radians per sample
    std::complex<double> amplitude;   // complex amplitude at the block's centre, full scale 1
};

struct BlockTones {
    TonePick fundamental;
    TonePick second;  // found only with a fundamental
};

// Finds the tones in a windowed block y of n points and its bin powers (0..n/2). searchLo..searchHi is
// the bin range of the fundamental; windowSum is the window's sum (a tone of amplitude A shows 2|X| /
// windowSum = A).
BlockTones FindTones(const double* y, int n, const double* power, int searchLo, int searchHi, double windowSum);

// The products of the pair that the method counts, as frequencies (radians per sample) and the
// reference amplitude they are divided by; returns the number of products.
int ImdProducts(ImdMethod method, double lowOmega, double highOmega, double lowAmplitude, double highAmplitude,
                double* omegas, double* reference);

// The method a pair of tones calls for, from their levels and frequencies.
ImdMethod ClassifyPair(double lowOmega, double lowAmplitude, double highOmega, double highAmplitude);
