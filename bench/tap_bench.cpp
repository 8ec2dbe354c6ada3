// Throughput of the analysis tap on stereo 24-bit input in 64-frame blocks, per layout, with and
// without the high-pass step.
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
std::vector<uint8_t> StereoTone24() {
    std::vector<uint8_t> data;
    for (int i = 0; i < kBlocks * kBlockFrames; ++i) {
        const int v = static_cast<int>(std::lround(4000000.0 * std::sin(2.0 * 3.141592653589793 * i / 48.0)));
        for (int s : {v, -v}) {
            data.push_back(static_cast<uint8_t>(s));
            data.push_back(static_cast<uint8_t>(s >> 8));
            data.push_back(static_cast<uint8_t>(s >> 16));
        }
    }
    return data;
}

// Arguments: log layout (0/1), D, high-pass (0/1).
void BM_FeedAnalysis(benchmark::State& state) {
    AnalysisSettings settings;
    settings.m_channels = 2;
    settings.m_bits = 24;
    settings.m_fftChannel = kChannelLeft;
    settings.m_logFreqScale = static_cast<int32_t>(state.range(0));
    settings.m_downSampling = static_cast<int32_t>(state.range(1));
    settings.m_highPassSel = state.range(2) ? 9 : 0;
    DesignHighPass(kHighPassButterworth, 1000.0, 192000.0);
    auto fft = std::make_unique<Cfft>();
    auto wave = std::make_unique<CWave>(settings, *fft);
    wave->m_inRunning = 1;
    const std::vector<uint8_t> data = StereoTone24();
    const int blockBytes = kBlockFrames * 6;
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b)
            wave->FeedAnalysis(data.data() + b * blockBytes, blockBytes);
        benchmark::DoNotOptimize(fft->m_ringFull);
    }
    state.SetItemsProcessed(state.iterations() * kBlocks * kBlockFrames);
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
