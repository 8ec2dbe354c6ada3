// Throughput of the analysis tap on stereo 24-bit input in 64-frame blocks, per layout, with and
// without the high-pass step; and one second of 192 kHz input in the log layout, the tap's heaviest
// case, whose time per iteration is the share of a core the tap takes at that rate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/wave.h"
#include "dsp/highpass.h"
#include "dsp/pcm_decode.h"

namespace {

constexpr int kBlocks = 256;  // a second of 48 kHz audio

// Stereo 24-bit: a 1 kHz tone at 48 kHz on the left, its negation on the right.
std::vector<uint8_t> StereoTone24(int blocks = kBlocks, double periodFrames = 48.0) {
    std::vector<uint8_t> data;
    for (int i = 0; i < blocks * kBlockFrames; ++i) {
        const int v =
            static_cast<int>(std::lround(4000000.0 * std::sin(2.0 * 3.141592653589793 * i / periodFrames)));
        for (int s : {v, -v}) {
            data.push_back(static_cast<uint8_t>(s));
            data.push_back(static_cast<uint8_t>(s >> 8));
            data.push_back(static_cast<uint8_t>(s >> 16));
        }
    }
    return data;
}

// Feeds data to a running tap block by block, the whole of it per iteration.
void FeedRepeatedly(benchmark::State& state, int32_t logLayout, int32_t factor, bool highPass,
                    const std::vector<uint8_t>& data) {
    AnalysisSettings settings;
    settings.m_channels = 2;
    settings.m_bits = 24;
    settings.m_fftChannel = kChannelLeft;
    settings.m_logFreqScale = logLayout;
    settings.m_downSampling = factor;
    settings.m_highPassSel = highPass ? 9 : 0;
    DesignHighPass(kHighPassButterworth, 1000.0, 192000.0);
    auto fft = std::make_unique<Cfft>();
    auto wave = std::make_unique<CWave>(settings, *fft);
    wave->m_inRunning = 1;
    const int blockBytes = kBlockFrames * 6;
    const int blocks = static_cast<int>(data.size()) / blockBytes;
    for (auto _ : state) {
        for (int b = 0; b < blocks; ++b)
            wave->FeedAnalysis(data.data() + b * blockBytes, blockBytes);
        benchmark::DoNotOptimize(fft->m_ringFull);
    }
    state.SetItemsProcessed(state.iterations() * blocks * kBlockFrames);
}

// Arguments: log layout (0/1), D, high-pass (0/1).
void BM_FeedAnalysis(benchmark::State& state) {
    FeedRepeatedly(state, static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                   state.range(2) != 0, StereoTone24());
}

// One second of 192 kHz input (a 1 kHz tone) in the log layout. Argument: high-pass (0/1).
void BM_FeedAnalysisLog192k(benchmark::State& state) {
    FeedRepeatedly(state, 1, 1, state.range(0) != 0, StereoTone24(192000 / kBlockFrames, 192.0));
}

}  // namespace

BENCHMARK(BM_FeedAnalysis)
    ->ArgNames({"log", "D", "hp"})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Args({0, 8, 0})
    ->Args({0, 8, 1})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1});

BENCHMARK(BM_FeedAnalysisLog192k)->ArgName("hp")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
