#pragma once
// The passes of the packed real radix-2 transform. A packed real block of size M holds Re F_k at k
// (0 <= k <= M/2) and -Im F_k at M/2 + k (0 < k < M/2).
//
// Twiddles come from quarter-wave tables: for the pass that makes blocks of 2d from blocks of d,
// cosines[j] = cos(pi j / d) and sinesEnd[-j] = sin(pi j / d) for j = 1 .. d/2-1 (the sines are the
// same table read backwards).
#include <cstdint>

// y[k] = x[bitRev[k]] for k < n: the input in the bit-reversed order the first pass reads it in.
void BitReverseCopy(const double* x, const int32_t* bitRev, int n, double* y);

// Pass 1 over outputs [begin, end): the input already in bit-reversed order, windowed (windowRev is
// the window in the same order), four points at a time into packed blocks of 4.
void FirstPass(const double* ordered, const double* windowRev, int begin, int end, double* out);

// The first passes over outputs [begin, end), a multiple of 16 long: the input already in bit-reversed
// order, windowed, into packed blocks of 16 (the 4-point pass and the two combining passes after it).
// cos16[j] = cos(pi j / 8) for j < 4.
void FirstPasses16(const double* ordered, const double* windowRev, int begin, int end, const double* cos16,
                   double* out);

// One pass over n values: each pair of packed blocks of size d becomes one packed block of 2d.
void CombinePass(const double* in, int n, int d, double* out, const double* cosines, const double* sinesEnd);

// Two passes at once, blocks of d to blocks of 4d, with the blocks of 2d between them kept in
// registers: half the memory traffic of two single passes, the same arithmetic.
void CombineTwoPasses(const double* in, int n, int d, double* out, const double* cosines1,
                      const double* sinesEnd1, const double* cosines2, const double* sinesEnd2);
