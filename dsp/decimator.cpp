#include "dsp/decimator.h"

#include <algorithm>
#include <cstring>

#include "dsp/decimator_coefs.h"
#include "dsp/hot_kernel.h"
#include "dsp/vec4.h"

namespace {

// Inputs run through the cascade at once, at most. Bounds the scratch on the stack and what one run
// appends to a line: at most 64 pairs to a half-band line, 128 values to the final line, within rooms.
constexpr int kChunk = 128;

// Makes room for n values after the line's newest and returns where the first goes.
template <int History, int Room>
double* AppendRoom(SlidingLine<History, Room>& line, int n) {
    if (line.m_end + n > Room) {
        std::memmove(line.m_values, line.m_values + line.m_end, History * sizeof(double));
        line.m_end = 0;
    }
    double* at = line.m_values + History + line.m_end;
    line.m_end += n;
    return at;
}

template <typename T>
[[gnu::always_inline]] inline T LoadAs(const double* p);
template <>
[[gnu::always_inline]] inline double LoadAs<double>(const double* p) {
    return *p;
}
template <>
[[gnu::always_inline]] inline vec4::Vec LoadAs<vec4::Vec>(const double* p) {
    return vec4::Load(p);
}

// The half-band FIR of the pair whose newer value is newer[0] and older value older[0], one output per
// lane of T for consecutive pairs. Over the 59 inputs the centre tap (0.5) falls on the older value of the
// pair 14 back; the outer taps, at 15 distances, on the newer values of the pairs 29 - m and m back,
// their products added alternately to two sums, in the order a single output's scalar form adds them.
template <typename T>
[[gnu::always_inline]] inline T HalfBandOutputs(const double* newer, const double* older) {
    T sum0 = 0.5 * LoadAs<T>(older - 14), sum1 = T{};
    for (int m = 0; m < 14; m += 2) {
        sum0 += s_halfBandCoef[m] * (LoadAs<T>(newer - 29 + m) + LoadAs<T>(newer - m));
        sum1 += s_halfBandCoef[m + 1] * (LoadAs<T>(newer - 28 + m) + LoadAs<T>(newer - m - 1));
    }
    sum0 += s_halfBandCoef[14] * (LoadAs<T>(newer - 15) + LoadAs<T>(newer - 14));
    return sum0 + sum1;
}

// Appends count pairs (2 * count inputs, oldest first) to a half-band stage's line and writes the
// stage's output for each, four pairs at a time.
VARNEL_HOT_KERNEL void HalfBandStage(HalfBandLine& line, const double* in, int count, double* out) {
    double* older = AppendRoom(line.m_older, count);
    double* newer = AppendRoom(line.m_newer, count);
    for (int j = 0; j < count; ++j) {
        older[j] = in[2 * j];
        newer[j] = in[2 * j + 1];
    }
    int j = 0;
    for (; j + 4 <= count; j += 4)
        vec4::Store(out + j, HalfBandOutputs<vec4::Vec>(newer + j, older + j));
    for (; j < count; ++j)
        out[j] = HalfBandOutputs<double>(newer + j, older + j);
}

// The final 255-tap FIR of Outputs outputs whose windows start at w, w + 2, ... Each output sums in four
// running sums, one per lane, lane k taking the taps i = k mod 4 so that the additions do not form one
// long chain; the last three taps go to lane 0's sum. Several outputs at once keep the adder busy
// while each sum waits for its previous addition.
template <int Outputs>
[[gnu::always_inline]] inline void FinalOutputs(const double* w, double* out) {
    vec4::Vec sums[Outputs];
    for (vec4::Vec& s : sums)
        s = vec4::Vec{0.0, 0.0, 0.0, 0.0};
    int i = 0;
    for (; i + 4 <= kFinalTaps; i += 4) {
        const vec4::Vec c = vec4::Load(s_finalCoef + i);
        for (int k = 0; k < Outputs; ++k)
            sums[k] += c * vec4::Load(w + 2 * k + i);
    }
    for (int k = 0; k < Outputs; ++k) {
        double s0 = sums[k][0];
        for (int t = i; t < kFinalTaps; ++t)
            s0 += s_finalCoef[t] * w[2 * k + t];
        out[k] = (s0 + sums[k][1]) + (sums[k][2] + sums[k][3]);
    }
}

// Appends count pairs to the final line and writes the output for each.
VARNEL_HOT_KERNEL void FinalStage(SlidingLine<kFinalTaps - 1, 256>& line, const double* in, int count,
                                  double* out) {
    double* at = AppendRoom(line, 2 * count);
    std::copy(in, in + 2 * count, at);
    const double* w = at + 2 - kFinalTaps;  // the first output's window ends at its pair's newer value
    int j = 0;
    for (; j + 4 <= count; j += 4)
        FinalOutputs<4>(w + 2 * j, out + j);
    for (; j < count; ++j)
        FinalOutputs<1>(w + 2 * j, out + j);
}

// Runs groups whole groups of factor inputs (at most kChunk inputs in all) through the cascade, stage
// by stage; out gets one output per group. stage1Out, when not null, gets the first half-band stage's
// outputs (factor / 2 per group).
void RunGroups(DecimatorBank& bank, const double* x, int groups, int factor, double* out, double* stage1Out) {
    double scratch[2][kChunk / 2];
    const double* in = x;
    int count = groups * factor;  // values entering the stage
    for (int stage = 0; count > 2 * groups; ++stage, count /= 2) {
        double* stageOut = stage == 0 && stage1Out != nullptr ? stage1Out : scratch[stage % 2];
        HalfBandStage(bank.m_halfBand[stage], in, count / 2, stageOut);
        in = stageOut;
    }
    FinalStage(bank.m_final, in, groups, out);
}

// DecimateBlock for a decimation factor, optionally handing out the first half-band stage's outputs
// as RunGroups does. The group waiting in the block is completed first; what is left over waits there.
int Feed(DecimatorBank& bank, const double* in, int count, int factor, double* out, double* stage1Out) {
    int outputs = 0;
    if (bank.m_fill > 0) {
        const int take = std::min(count, factor - bank.m_fill);
        std::copy(in, in + take, bank.m_block + bank.m_fill);
        bank.m_fill += take;
        in += take;
        count -= take;
        if (bank.m_fill < factor) return 0;
        RunGroups(bank, bank.m_block, 1, factor, out, stage1Out);
        bank.m_fill = 0;
        outputs = 1;
    }
    while (count >= factor) {
        const int groups = std::min(count, kChunk) / factor;
        RunGroups(bank, in, groups, factor, out + outputs,
                  stage1Out != nullptr ? stage1Out + outputs * (factor / 2) : nullptr);
        outputs += groups;
        in += groups * factor;
        count -= groups * factor;
    }
    std::copy(in, in + count, bank.m_block);
    bank.m_fill = count;
    return outputs;
}

}  // namespace

void ResetBank(DecimatorBank& bank) {
    std::memset(&bank, 0, sizeof bank);
}

int DecimateBank(DecimatorBank& bank, double x, double* out, int factor) {
    return DecimateBlock(bank, &x, 1, out, factor);
}

int DecimateBlock(DecimatorBank& bank, const double* in, int count, double* out, int factor) {
    if (!IsDecimationFactor(factor)) {  // nothing to decimate: pass the inputs through
        std::copy(in, in + count, out);
        return count;
    }
    return Feed(bank, in, count, factor, out, nullptr);
}

void DecimateLogPair(DecimatorBank& div4, DecimatorBank& div16, const double* in, int count, double* out4,
                     int* count4, double* out16, int* count16) {
    // The first half-band stage's outputs at the input rate / 2 are decimated by 8 more for div16.
    *count4 = *count16 = 0;
    for (int done = 0; done < count; done += kChunk) {
        double half[2 * (kChunk / 4 + 1)];
        const int outputs = Feed(div4, in + done, std::min(count - done, kChunk), 4, out4 + *count4, half);
        *count4 += outputs;
        *count16 += Feed(div16, half, 2 * outputs, 8, out16 + *count16, nullptr);
    }
}
