// The block decimators against the one-sample-at-a-time scalar form they replaced, kept here as the
// reference: every output must carry the same bits, for every factor, for the log layout's pair, and
// for inputs fed in blocks of any length.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/decimator.h"
#include "dsp/decimator_coefs.h"

namespace {

// ---- The reference: a sample per call, circular delay lines, one output's FIR at a time ----

struct ReferenceBank {
    double m_block[kMaxDecimation];
    int32_t m_fill;
    double m_line[8][512];  // line 0 the final stage, 1..7 the half-band stages; each value stored twice
    uint8_t m_linePos[8];
};

const double* PushPair(ReferenceBank& bank, int line, double first, double second) {
    double* values = bank.m_line[line];
    const uint8_t p1 = static_cast<uint8_t>(bank.m_linePos[line] + 1);
    const uint8_t p2 = static_cast<uint8_t>(bank.m_linePos[line] + 2);
    values[p1] = values[p1 + 256] = first;
    values[p2] = values[p2 + 256] = second;
    bank.m_linePos[line] = p2;
    return values + 256 + p2 + 1;
}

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

int ReferenceDecimate(ReferenceBank& bank, double x, double* out, int factor) {
    if (bank.m_fill < factor - 1) {
        bank.m_block[bank.m_fill++] = x;
        return 0;
    }
    bank.m_block[factor - 1] = x;
    int count = factor;
    for (int stage = 1; count > 2; ++stage, count /= 2) {
        for (int i = 0; i < count; i += 2)
            bank.m_block[i / 2] = HalfBand(PushPair(bank, stage, bank.m_block[i], bank.m_block[i + 1]));
    }
    *out = FinalStage(PushPair(bank, 0, bank.m_block[0], bank.m_block[1]));
    bank.m_fill = 0;
    return 1;
}

std::unique_ptr<ReferenceBank> NewReferenceBank() {
    auto bank = std::make_unique<ReferenceBank>();
    std::memset(bank.get(), 0, sizeof *bank);
    return bank;
}

std::unique_ptr<DecimatorBank> NewBank() {
    auto bank = std::make_unique<DecimatorBank>();
    ResetBank(*bank);
    return bank;
}

// ---- Inputs ----

struct Signal {
    const char* name;
    std::function<double(int)> sample;
};

// Long enough for every line, the final one of decimation by 32 included, to slide back several times.
constexpr int kLength = 40000;

std::vector<double> Generate(const Signal& signal) {
    std::vector<double> x(kLength);
    for (int i = 0; i < kLength; ++i)
        x[i] = signal.sample(i);
    return x;
}

const std::vector<Signal>& Signals() {
    static const std::vector<Signal> signals = [] {
        auto noise = std::make_shared<std::vector<double>>(kLength);
        std::mt19937 rng(29);
        std::uniform_real_distribution<double> uniform(-1.0, 1.0);
        for (double& v : *noise)
            v = uniform(rng);
        return std::vector<Signal>{
            {"random", [noise](int i) { return (*noise)[i]; }},
            {"sine", [](int i) { return 0.7 * std::sin(2.0 * std::numbers::pi * 0.0123 * i + 0.4); }},
            {"dc", [](int) { return -0.75; }},
            {"alternating", [](int i) { return i % 2 ? 1.0 : -1.0; }},
            // Sums that overflow to infinity and, where signs meet, to NaN.
            {"huge", [noise](int i) { return DBL_MAX * (*noise)[i]; }},
            {"tiny", [noise](int i) { return 1e-300 * (*noise)[i]; }},
            {"denormal", [noise](int i) { return DBL_MIN * 0.5 * (*noise)[i]; }},
            // Zeros of both signs, then an impulse and a step.
            {"signed zeros and steps",
             [](int i) { return i < 3000 ? (i % 3 ? -0.0 : 0.0) : i == 3001 ? 1.0 : i > 20000 ? 0.5 : 0.0; }},
        };
    }();
    return signals;
}

// Block lengths fed in turn: single samples, the tap's 64, lengths that split decimation groups, and
// lengths past the internal chunk of 128.
constexpr int kBlockLengths[] = {1, 64, 3, 17, 128, 1, 200, 64, 5, 300, 31, 129};

// Calls feed(first, length) over the whole input in blocks of kBlockLengths' lengths, in turn.
void FeedInBlocks(int total, const std::function<void(int, int)>& feed) {
    for (int i = 0, b = 0; i < total; b = (b + 1) % std::size(kBlockLengths)) {
        const int length = std::min(kBlockLengths[b], total - i);
        feed(i, length);
        i += length;
    }
}

// Success when both hold as many outputs with the same bits; otherwise the first difference.
::testing::AssertionResult SameBits(const std::vector<double>& actual, const std::vector<double>& expected) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " outputs, expected " << expected.size();
    for (size_t k = 0; k < actual.size(); ++k) {
        if (std::bit_cast<uint64_t>(actual[k]) != std::bit_cast<uint64_t>(expected[k]))
            return ::testing::AssertionFailure()
                   << "output " << k << " is " << actual[k] << ", expected " << expected[k];
    }
    return ::testing::AssertionSuccess();
}

TEST(DecimatorBlocks, EveryFactorMatchesTheScalarFormBitForBit) {
    for (const Signal& signal : Signals()) {
        const std::vector<double> x = Generate(signal);
        for (int factor = 2; factor <= kMaxDecimation; factor *= 2) {
            auto reference = NewReferenceBank();
            std::vector<double> expected;
            for (double v : x) {
                double y;
                if (ReferenceDecimate(*reference, v, &y, factor)) expected.push_back(y);
            }
            // In blocks, and through the one-sample entry.
            auto blocks = NewBank();
            std::vector<double> actual;
            FeedInBlocks(kLength, [&](int first, int length) {
                std::vector<double> out(length / factor + 1);
                const int outputs = DecimateBlock(*blocks, x.data() + first, length, out.data(), factor);
                actual.insert(actual.end(), out.begin(), out.begin() + outputs);
            });
            EXPECT_TRUE(SameBits(actual, expected)) << signal.name << ", factor " << factor << ", blocks";
            auto single = NewBank();
            actual.clear();
            for (double v : x) {
                double y;
                if (DecimateBank(*single, v, &y, factor)) actual.push_back(y);
            }
            EXPECT_TRUE(SameBits(actual, expected)) << signal.name << ", factor " << factor << ", samples";
        }
    }
}

TEST(DecimatorBlocks, LogPairMatchesTwoScalarBanksBitForBitAndOnTheSameInputs) {
    for (const Signal& signal : Signals()) {
        const std::vector<double> x = Generate(signal);
        auto ref4 = NewReferenceBank(), ref16 = NewReferenceBank();
        auto div4 = NewBank(), div16 = NewBank();
        std::vector<double> expected4, expected16, actual4, actual16;
        FeedInBlocks(kLength, [&](int first, int length) {
            for (int i = first; i < first + length; ++i) {
                double y;
                if (ReferenceDecimate(*ref4, x[i], &y, 4)) expected4.push_back(y);
                if (ReferenceDecimate(*ref16, x[i], &y, 16)) expected16.push_back(y);
            }
            std::vector<double> out4(length / 4 + 1, NAN), out16(length / 16 + 1, NAN);
            int count4 = -1, count16 = -1;
            DecimateLogPair(*div4, *div16, x.data() + first, length, out4.data(), &count4, out16.data(), &count16);
            actual4.insert(actual4.end(), out4.begin(), out4.begin() + count4);
            actual16.insert(actual16.end(), out16.begin(), out16.begin() + count16);
            // Each output comes with the input that completes it, as from the scalar banks.
            ASSERT_EQ(actual4.size(), expected4.size()) << signal.name << ", after input " << first + length;
            ASSERT_EQ(actual16.size(), expected16.size()) << signal.name << ", after input " << first + length;
        });
        EXPECT_TRUE(SameBits(actual4, expected4)) << signal.name << ", divided by 4";
        EXPECT_TRUE(SameBits(actual16, expected16)) << signal.name << ", divided by 16";
    }
}

TEST(DecimatorBlocks, OtherFactorsPassABlockThrough) {
    auto bank = NewBank();
    const double x[5] = {1.0, -2.0, 3.5, 0.0, 7.0};
    for (int factor : {1, 3, 64, 0, -8}) {
        double out[6] = {0, 0, 0, 0, 0, 99.0};
        EXPECT_EQ(DecimateBlock(*bank, x, 5, out, factor), 5);
        EXPECT_EQ(std::memcmp(out, x, sizeof x), 0) << "factor " << factor;
        EXPECT_EQ(out[5], 99.0);
    }
}

}  // namespace
