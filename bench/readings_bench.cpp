// One full set of distortion and noise readings of a 65536-point block: a 1 kHz tone with harmonics,
// 24-bit dither, at 48 kHz (the tone search, the frequency fit, ten harmonic fits, the subtraction and
// the residual's spectrum).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/readings.h"

namespace {

std::vector<double> ToneWithHarmonics(int n) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double q = std::ldexp(1.0, -23);
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        double v = 0.0;
        for (int h = 1; h <= 5; ++h)
            v += std::pow(10.0, -(h == 1 ? 1.0 : 80.0 + 5.0 * h) / 20.0) *
                 std::sin(2.0 * std::numbers::pi * 1000.0 * h * i / 48000.0);
        x[static_cast<size_t>(i)] = std::nearbyint(v / q + uniform(rng) - uniform(rng)) * q;
    }
    return x;
}

void BM_Readings(benchmark::State& state) {
    const std::vector<double> x = ToneWithHarmonics(kReadingsBlock);
    ReadingsAnalyser analyser;
    const ReadingsOptions options;
    for (auto _ : state) {
        Readings r = analyser.Measure(x.data(), kReadingsBlock, 48000.0, options);
        benchmark::DoNotOptimize(r);
    }
}

}  // namespace

BENCHMARK(BM_Readings)->Unit(benchmark::kMillisecond);
