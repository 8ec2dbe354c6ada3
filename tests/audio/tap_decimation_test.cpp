// The tap's rings against the decimators fed the same samples one at a time: whatever the lengths of
// the blocks and however the writer appends (decoded blocks or single samples), every ring holds the
// same values in the same order, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "audio/wave.h"
#include "dsp/decimator.h"
#include "tests/support/on_dirty_memory.h"

namespace {

// Mono 16-bit samples, random over the whole range.
std::vector<int16_t> RandomSamples(int count) {
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> value(-32768, 32767);
    std::vector<int16_t> samples(count);
    for (int16_t& s : samples)
        s = static_cast<int16_t>(value(rng));
    return samples;
}

// What a ring of the tap must hold: the samples decimated by factor one at a time (factor 1 keeps them).
std::vector<double> Expected(const std::vector<int16_t>& samples, int factor) {
    auto bank = std::make_unique<DecimatorBank>();
    ResetBank(*bank);
    std::vector<double> out;
    for (int16_t s : samples) {
        double y;
        if (DecimateBank(*bank, s, &y, factor)) out.push_back(y);
    }
    return out;
}

::testing::AssertionResult RingHolds(const double* ring, int32_t pos, const std::vector<double>& expected) {
    if (pos != static_cast<int32_t>(expected.size()))
        return ::testing::AssertionFailure() << "position " << pos << ", expected " << expected.size();
    for (size_t k = 0; k < expected.size(); ++k) {
        if (std::bit_cast<uint64_t>(ring[k]) != std::bit_cast<uint64_t>(expected[k]))
            return ::testing::AssertionFailure() << "slot " << k << " holds " << ring[k] << ", expected " << expected[k];
    }
    return ::testing::AssertionSuccess();
}

enum class Writer { kDecodedBlocks, kSingleSamples };

// Feeds the samples to a fresh tap in blocks of 1 to 100 frames (the decoder takes at most 64 of them).
void FeedTap(CWave& wave, const std::vector<int16_t>& samples, Writer writer) {
    const int lengths[] = {64, 1, 5, 64, 17, 63, 100, 2, 64, 31};
    for (size_t i = 0, b = 0; i < samples.size(); b = (b + 1) % std::size(lengths)) {
        const int length = std::min<int>(lengths[b], static_cast<int>(samples.size() - i));
        if (writer == Writer::kDecodedBlocks) {
            const int frames = std::min(length, kBlockFrames);
            wave.FeedAnalysis(reinterpret_cast<const uint8_t*>(samples.data() + i), 2 * frames, 1, 16);
            i += frames;
        } else {
            ASSERT_TRUE(wave.BeginHistoryBlock());
            for (int k = 0; k < length; ++k)
                wave.AppendHistorySample(samples[i + k]);
            wave.PublishHistoryBlock();
            i += length;
        }
    }
}

TEST(TapDecimation, RingsHoldTheDecimatorsOutputsInEveryLayout) {
    const std::vector<int16_t> samples = RandomSamples(20000);
    struct Case {
        int logScale, downSampling;
    };
    for (Writer writer : {Writer::kDecodedBlocks, Writer::kSingleSamples}) {
        for (Case c : {Case{1, 1}, Case{0, 1}, Case{0, 2}, Case{0, 8}, Case{0, 32}, Case{0, 3}}) {
            AnalysisSettings settings;
            settings.m_logFreqScale = c.logScale;
            settings.m_downSampling = c.downSampling;
            auto fft = MakeOnDirtyMemory<Cfft>();
            auto wave = MakeOnDirtyMemory<CWave>(settings, *fft);
            wave->m_inRunning = 1;
            FeedTap(*wave, samples, writer);
            const auto name = ::testing::Message() << "log " << c.logScale << ", D " << c.downSampling << ", "
                                                   << (writer == Writer::kDecodedBlocks ? "decoded" : "single");
            if (c.logScale) {
                EXPECT_TRUE(RingHolds(fft->m_ringFull, fft->m_ringPosFull, Expected(samples, 1))) << name;
                EXPECT_TRUE(RingHolds(fft->m_ringDiv4, fft->m_ringPosDiv4, Expected(samples, 4))) << name;
                EXPECT_TRUE(RingHolds(fft->m_ringDiv16, fft->m_ringPosDiv16, Expected(samples, 16))) << name;
            } else {
                EXPECT_TRUE(RingHolds(fft->m_ringFull, fft->m_ringPosFull, Expected(samples, c.downSampling)))
                    << name;
            }
        }
    }
}

}  // namespace
