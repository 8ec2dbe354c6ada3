#pragma once
// Power-of-two decimator of the analysis path: a cascade of 59-tap half-band stages followed by one
// sharp 255-tap decimate-by-2 stage. After decimation by F the spectrum is flat to 0.88 of the new
// Nyquist frequency and aliases are at least 109.9 dB down.
#include <cstdint>

inline constexpr int kMaxDecimation = 32;
inline constexpr int kHalfBandTaps = 59;
inline constexpr int kFinalTaps = 255;

// A delay line that slides instead of wrapping: values are appended after the newest History ones and,
// when the room is used up, those History values move back to the front. The values any filter output
// needs then always lie in one run, and a block of outputs reads them without a wrap test. All zero is
// the empty line (History zeroes before the first value).
template <int History, int Room>
struct SlidingLine {
    double m_values[History + Room];
    int32_t m_end;  // values appended since the last move to the front
};

// The input of one half-band stage, its pairs split by phase: the older value of each pair in m_older,
// the newer in m_newer. The outer taps fall on the newer values only, so outputs of consecutive pairs
// read consecutive values of one array.
struct HalfBandLine {
    SlidingLine<32, 128> m_older, m_newer;
};

struct DecimatorBank {
    double m_block[kMaxDecimation];  // inputs collected since the last output, oldest first
    int32_t m_fill;                  // how many of them
    HalfBandLine m_halfBand[4];      // stages 1..4; decimation by 32 uses all four
    SlidingLine<kFinalTaps - 1, 256> m_final;
};

// Zeroes the collected block, the fill count and every delay line.
void ResetBank(DecimatorBank& bank);

// Feeds one input to the bank for decimation by factor (a power of two from 2 to 32). Returns 1 and
// stores the output on every factor-th call, 0 otherwise; any other factor passes the input through. Single
// writer: the thread feeding the tap.
int DecimateBank(DecimatorBank& bank, double x, double* out, int factor);

// Feeds count inputs at once, with the same outputs as count calls of DecimateBank. out needs room for
// count / factor + 1 values (for count when factor passes the inputs through); returns how many were
// stored. Single writer: the thread feeding the tap.
int DecimateBlock(DecimatorBank& bank, const double* in, int count, double* out, int factor);

// The log layout's pair: decimation of the same input by 4 (div4) and by 16 (div16), the first half-band
// stage computed once for both. div16 then holds the stage's outputs, not the inputs, in its block, so
// the two banks are reset together and always fed this way. out4 needs room for count / 4 + 1 values and
// out16 for count / 16 + 1; their counts are stored in *count4 and *count16. Single writer.
void DecimateLogPair(DecimatorBank& div4, DecimatorBank& div16, const double* in, int count, double* out4,
                     int* count4, double* out16, int* count16);

// True for the factors DecimateBank accepts.
constexpr bool IsDecimationFactor(int factor) {
    return factor >= 2 && factor <= kMaxDecimation && (factor & (factor - 1)) == 0;
}
