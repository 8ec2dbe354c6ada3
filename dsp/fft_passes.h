#pragma once
// The passes of the packed real radix-2 transform. A packed real block of size M holds Re F_k at k
// (0 <= k <= M/2) and -Im F_k at M/2 + k (0 < k < M/2).
//
// Twiddles come from quarter-wave tables: for the pass that makes blocks of 2d from blocks of d,
// cosines[j] = cos(pi j / d) and sinesEnd[-j] = sin(pi j / d) for j = 1 .. d/2-1 (the sines are the
// same table read backwards).
#include <cstdint>

// y[k] = x[bitRev[k]] for k < n: the windowed input in the bit-reversed order the first pass reads.
void BitReverseCopy(const double* x, const int32_t* bitRev, int n, double* y);

// Pass 1 over outputs [begin, end): the windowed input already in bit-reversed order, four points at a
// time into packed blocks of 4.
void FirstPass(const double* ordered, int begin, int end, double* out);

// The first three passes for n >= 128 (n outputs): the input and the window in natural order, into
// packed blocks of 16. They gather the bit-reversed order tile by tile themselves, so no reordered copy
// goes through memory, and do the 4-point pass and the two combining passes after it in registers, with
// the same operations in the same order as those passes. bitRev is the bit reversal of n, and
// cos16[j] = cos(pi j / 8) for j < 4.
void FirstPassesFromInput(const double* x, const double* window, const int32_t* bitRev, int n,
                          const double* cos16, double* out);

// One pass over n values: each pair of packed blocks of size d becomes one packed block of 2d.
void CombinePass(const double* in, int n, int d, double* out, const double* cosines, const double* sinesEnd);

// Two passes at once, blocks of d to blocks of 4d, with the blocks of 2d between them kept in
// registers: half the memory traffic of two single passes, the same arithmetic.
void CombineTwoPasses(const double* in, int n, int d, double* out, const double* cosines1,
                      const double* sinesEnd1, const double* cosines2, const double* sinesEnd2);
