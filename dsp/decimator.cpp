#include "dsp/decimator.h"

#include <cstring>

#include "dsp/decimator_coefs.h"

namespace {

// Writes a pair at the line's position + 1 and + 2 and advances the position by 2. Returns the
// newest 256 values as a contiguous run ending at the value just written.
const double* PushPair(DecimatorBank& bank, int line, double first, double second) {
    double* values = bank.m_line[line];
    const uint8_t p1 = static_cast<uint8_t>(bank.m_linePos[line] + 1);
    const uint8_t p2 = static_cast<uint8_t>(bank.m_linePos[line] + 2);
    values[p1] = values[p1 + 256] = first;
    values[p2] = values[p2 + 256] = second;
    bank.m_linePos[line] = p2;
    return values + 256 + p2 + 1;  // one past the newest value, in the upper copy
}

// Half-band FIR over the newest 59 values (w[58] the newest). The centre tap falls on the older
// sample of a pair; the non-zero outer taps fall on the newer samples.
double HalfBand(const double* end) {
    const double* w = end - kHalfBandTaps;
    double sum0 = 0.5 * w[29], sum1 = 0.0;
    for (int m = 0; m < 14; m += 2) {
        sum0 += s_halfBandCoef[m] * (w[2 * m] + w[58 - 2 * m]);
        sum1 += s_halfBandCoef[m + 1] * (w[2 * m + 2] + w[56 - 2 * m]);
    }
    sum0 += s_halfBandCoef[14] * (w[28] + w[30]);
    return sum0 + sum1;
}

// The final 255-tap FIR over the newest 255 values, in four running sums so that the additions
// do not form one long chain.
double FinalStage(const double* end) {
    const double* w = end - kFinalTaps;
    const double* c = s_finalCoef;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= kFinalTaps; i += 4) {
        s0 += c[i] * w[i];
        s1 += c[i + 1] * w[i + 1];
        s2 += c[i + 2] * w[i + 2];
        s3 += c[i + 3] * w[i + 3];
    }
    for (; i < kFinalTaps; ++i)
        s0 += c[i] * w[i];
    return (s0 + s1) + (s2 + s3);
}

}  // namespace

void ResetBank(DecimatorBank& bank) {
    std::memset(&bank, 0, sizeof bank);
}

int DecimateBank(DecimatorBank& bank, double x, double* out, int factor) {
    if (!IsDecimationFactor(factor)) {  // nothing to decimate: pass the input through
        *out = x;
        return 1;
    }
    if (bank.m_fill < factor - 1) {
        bank.m_block[bank.m_fill++] = x;
        return 0;
    }
    bank.m_block[factor - 1] = x;

    // Half-band stages halve the block until two values remain.
    int count = factor;
    for (int stage = 1; count > 2; ++stage, count /= 2) {
        for (int i = 0; i < count; i += 2) {
            bank.m_block[i / 2] = HalfBand(PushPair(bank, stage, bank.m_block[i], bank.m_block[i + 1]));
        }
    }
    *out = FinalStage(PushPair(bank, 0, bank.m_block[0], bank.m_block[1]));
    bank.m_fill = 0;
    return 1;
}
