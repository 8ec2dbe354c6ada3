#pragma once
// Power-of-two decimator of the analysis path: a cascade of 59-tap half-band stages followed by one
// sharp 255-tap decimate-by-2 stage. After decimation by F the spectrum is flat to 0.88 of the new
// Nyquist frequency and aliases are at least 109.9 dB down.
#include <cstdint>

inline constexpr int kMaxDecimation = 32;
inline constexpr int kHalfBandTaps = 59;
inline constexpr int kFinalTaps = 255;

struct DecimatorBank {
    double m_block[kMaxDecimation];  // inputs collected since the last output, oldest first
    int32_t m_fill;                  // how many of them
    // Line 0 feeds the final stage, lines 1..7 the half-band stages 1..7. Each is a circular line of
    // 256 values whose position wraps by byte overflow; every value is stored twice (slots j and
    // j + 256) so that the newest 255 values always form one contiguous run for the FIR.
    double m_line[8][512];
    uint8_t m_linePos[8];
};

// Zeroes the collected block, the fill count, every delay line and every position.
void ResetBank(DecimatorBank& bank);

// Feeds one input to the bank for decimation by factor (a power of two from 2 to 32). Returns 1 and
// stores the output on every factor-th call, 0 otherwise; any other factor passes the input through. Single
// writer: the thread feeding the tap.
int DecimateBank(DecimatorBank& bank, double x, double* out, int factor);

// True for the factors DecimateBank accepts.
constexpr bool IsDecimationFactor(int factor) {
    return factor >= 2 && factor <= kMaxDecimation && (factor & (factor - 1)) == 0;
}
