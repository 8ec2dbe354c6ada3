// The spectrum step and the transform alone, side by side with FFTW's real transform doing the same
// work (window, transform, log2 of each bin's power, display scale). Each length lists ours beside
// FFTW's; the spectrum step also runs once with the scalar reference log in place of the vector one.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "dsp/fft.h"
#include "dsp/log_power.h"

namespace {

std::vector<double> Noise(int n) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> sample(-20000.0, 20000.0);
    std::vector<double> x(n);
    for (double& v : x)
        v = sample(rng);
    return x;
}

std::unique_ptr<Cfft> MakeFft(int n) {
    auto fft = std::make_unique<Cfft>();
    fft->ComputeWindow(kWindowGauss, n);
    fft->Setup(n);
    return fft;
}

void BM_ComputeSpectrum(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto fft = MakeFft(n);
    const std::vector<double> x = Noise(n);
    std::vector<double> spectrum(n / 2);
    for (auto _ : state) {
        fft->ComputeSpectrum(n, x.data(), spectrum.data());
        benchmark::DoNotOptimize(spectrum.data());
    }
}

// The same step with the C library's log, one bin at a time: what the vector step saves.
void BM_ComputeSpectrumScalarLog(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto fft = MakeFft(n);
    const std::vector<double> x = Noise(n);
    std::vector<double> spectrum(n / 2);
    for (auto _ : state) {
        fft->Transform(x.data(), n);
        LogPowerToDisplayScalar(fft->m_work0, n, SpectrumReference(n), fft->m_logPower, spectrum.data());
        benchmark::DoNotOptimize(spectrum.data());
    }
}

// The display-scale step alone, on a transform already made: the vector step, then the scalar one.
template <bool kVector>
void BM_LogPower(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto fft = MakeFft(n);
    fft->Transform(Noise(n).data(), n);
    std::vector<double> spectrum(n / 2);
    for (auto _ : state) {
        if constexpr (kVector)
            LogPowerToDisplay(fft->m_work0, n, SpectrumReference(n), fft->m_logPower, spectrum.data());
        else
            LogPowerToDisplayScalar(fft->m_work0, n, SpectrumReference(n), fft->m_logPower, spectrum.data());
        benchmark::DoNotOptimize(spectrum.data());
    }
}

void BM_Transform(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto fft = MakeFft(n);
    const std::vector<double> x = Noise(n);
    for (auto _ : state) {
        fft->Transform(x.data(), n);
        benchmark::DoNotOptimize(fft->m_work0);
    }
}

// FFTW r2c with a measured plan, on buffers of its own allocation.
struct FftwSpectrum {
    explicit FftwSpectrum(int n) : n(n) {
        in = fftw_alloc_real(n);
        out = fftw_alloc_complex(n / 2 + 1);
        plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
        auto fft = MakeFft(n);
        window.assign(fft->m_window, fft->m_window + n);
    }
    ~FftwSpectrum() {
        fftw_destroy_plan(plan);
        fftw_free(in);
        fftw_free(out);
    }
    void Compute(const double* x, double* v) {
        for (int i = 0; i < n; ++i)
            in[i] = window[i] * x[i];
        fftw_execute(plan);
        const double reference = SpectrumReference(n);
        for (int k = 2; k < n / 2; ++k) {
            const double power = out[k][0] * out[k][0] + out[k][1] * out[k][1];
            double lambda = power > 1e-7 ? std::log(power) * 1.44269504088896 : 0.0;
            if (lambda < 0.0) lambda = 0.0;
            const double level = (lambda - reference) * 12.04146 + 520.0;
            v[k] = level < 0.0 ? 0.0 : level;
        }
    }
    int n;
    double* in;
    fftw_complex* out;
    fftw_plan plan;
    std::vector<double> window;
};

void BM_FftwSpectrum(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    FftwSpectrum fftw(n);
    const std::vector<double> x = Noise(n);
    std::vector<double> spectrum(n / 2);
    for (auto _ : state) {
        fftw.Compute(x.data(), spectrum.data());
        benchmark::DoNotOptimize(spectrum.data());
    }
}

// The transform alone: FFTW's plan execution on input already in place (no window pass).
void BM_FftwTransform(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    FftwSpectrum fftw(n);
    const std::vector<double> x = Noise(n);
    for (int i = 0; i < n; ++i)
        fftw.in[i] = x[i];
    for (auto _ : state) {
        fftw_execute(fftw.plan);
        benchmark::DoNotOptimize(fftw.out);
    }
}

// One length at a time, ours beside FFTW's.
const bool kRegistered = [] {
    for (int n = 1024; n <= kMaxFftLength; n *= 2) {
        benchmark::RegisterBenchmark("BM_ComputeSpectrum", BM_ComputeSpectrum)->Arg(n);
        benchmark::RegisterBenchmark("BM_ComputeSpectrumScalarLog", BM_ComputeSpectrumScalarLog)->Arg(n);
        benchmark::RegisterBenchmark("BM_FftwSpectrum", BM_FftwSpectrum)->Arg(n);
        benchmark::RegisterBenchmark("BM_LogPower", BM_LogPower<true>)->Arg(n);
        benchmark::RegisterBenchmark("BM_LogPowerScalar", BM_LogPower<false>)->Arg(n);
        benchmark::RegisterBenchmark("BM_Transform", BM_Transform)->Arg(n);
        benchmark::RegisterBenchmark("BM_FftwTransform", BM_FftwTransform)->Arg(n);
    }
    return true;
}();

}  // namespace
