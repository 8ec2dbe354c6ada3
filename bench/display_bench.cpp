// The per-tick work of the spectrum display: one acquisition tick (ring copies and spectra), and one
// drawn spectrum (sheet copy, bars, floor line, peak labels) into the pane surface.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPoint>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "core/acquisition_tick.h"
#include "core/app.h"
#include "display/label_layout.h"
#include "display/pane.h"
#include "display/raster.h"
#include "display/scope_view.h"
#include "display/trace_average.h"
#include "tests/support/no_windows_host.h"

namespace {

void EnsureGuiApplication() {
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "varnel_bench";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

std::unique_ptr<CVarnelApp> MakeApp(int rate, int n, bool logLayout) {
    auto app = std::make_unique<CVarnelApp>();
    app->m_sampleRate = rate;
    app->m_fftLength = n;
    app->m_logFreqScale = logLayout ? 1 : 0;
    app->m_spectrumRunning = 1;
    app->m_fft.ComputeWindow(kWindowGauss, n);
    app->m_fft.Setup(n);
    return app;
}

// Twenty tones of falling level over white noise at about -85 dB: sixteen or more labelled peaks.
void FillRing(double* ring, double rate) {
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 2.0);
    for (int i = 0; i < kRingSize; ++i) {
        double s = noise(rng);
        for (int t = 0; t < 20; ++t)
            s += 12000.0 * std::pow(0.7, t) *
                 std::sin(2.0 * std::numbers::pi * (400.0 + 1013.0 * t) * i / rate);
        ring[i] = s;
    }
}

// Arguments: FFT length, log layout (0/1).
void BM_AcquisitionTick(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto app = MakeApp(48000, n, state.range(1) != 0);
    FillRing(app->m_fft.m_ringFull, 48000.0);
    FillRing(app->m_fft.m_ringDiv4, 12000.0);
    FillRing(app->m_fft.m_ringDiv16, 3000.0);
    app->m_fft.m_ringPosFull = 12345;
    app->m_fft.m_ringPosDiv4 = 3086;
    app->m_fft.m_ringPosDiv16 = 771;
    NoWindowsHost host;
    CAcquisitionTick tick(*app, host);
    for (auto _ : state) {
        tick.Run();
        benchmark::DoNotOptimize(app->m_fft.m_specFull);
    }
}

// One spectrum with the dynamic floor line and 16 labels. Arguments: log layout, rate, FFT length (at
// 48 kHz and N = 8192, 939 columns; 192 kHz, log and N = 16384 is the heaviest setting).
void BM_DrawSpectrum(benchmark::State& state) {
    EnsureGuiApplication();
    const bool logLayout = state.range(0) != 0;
    const int rate = static_cast<int>(state.range(1));
    auto app = MakeApp(rate, static_cast<int>(state.range(2)), logLayout);
    app->m_noiseFloorDisp = 1;
    FillRing(app->m_fft.m_ringFull, rate);
    FillRing(app->m_fft.m_ringDiv4, rate / 4.0);
    FillRing(app->m_fft.m_ringDiv16, rate / 16.0);
    NoWindowsHost host;
    CAcquisitionTick tick(*app, host);
    tick.Run();
    CSpectrumPane pane(*app);
    pane.m_nbPeakLabels = kMaxPeakLabels;
    pane.OnPaint();
    for (auto _ : state) {
        pane.DrawSpectrum();
        benchmark::DoNotOptimize(pane.m_paneSurface.constBits());
    }
    state.counters["labels"] = pane.m_labelsShown;
}

// Successive spectra of two tones over a noise band about 25 dB above the bottom, as a live input
// gives them, each drawn over the previous one and the rectangles round its changed pixels copied
// into a window-sized image, as the window shows them. Arguments: peak labels; caches cold (1: 16 MB
// of other memory written between spectra, untimed, as the rest of the program and the display
// server do in the 33 ms between two spectra); the peak hold on (1) or off (0).
void BM_NoisySpectrumToScreen(benchmark::State& state) {
    EnsureGuiApplication();
    auto app = MakeApp(48000, 8192, false);
    app->m_noiseFloorDisp = 1;
    constexpr int kSpectra = 8;
    std::vector<std::vector<double>> spectra;
    // One continuous signal, a spectrum every 1600 samples (30 a second at 48 kHz): each overlaps the
    // last as a live input's do.
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 0.4);
    std::vector<double> signal(8192 + 1600 * kSpectra);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = noise(rng) + 16000.0 * std::sin(2.0 * std::numbers::pi * 997.0 * i / 48000.0) +
                    1000.0 * std::sin(2.0 * std::numbers::pi * 3001.0 * i / 48000.0);
    for (int s = 0; s < kSpectra; ++s) {
        double* in = app->m_fft.m_fftInFull;
        std::copy(signal.begin() + 1600 * s, signal.begin() + 1600 * s + 8192, in);
        app->m_fft.ComputeSpectrum(8192, in, app->m_fft.m_specFull);
        spectra.emplace_back(app->m_fft.m_specFull, app->m_fft.m_specFull + 4096);
    }
    CSpectrumPane pane(*app);
    pane.m_nbPeakLabels = static_cast<int>(state.range(0));
    pane.SetPeakHold(state.range(2) != 0);
    pane.OnPaint();
    QImage screen(1202, 653, QImage::Format_RGB32);
    screen.fill(Qt::gray);
    PaneDamage changed;
    int64_t pixels = 0, area = 0, frames = 0;
    const bool cold = state.range(1) != 0;
    std::vector<char> other(cold ? 16 << 20 : 0);
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            std::fill(other.begin(), other.end(), static_cast<char>(frames));
            benchmark::ClobberMemory();
            state.ResumeTiming();
        }
        const std::vector<double>& next = spectra[frames % kSpectra];
        std::copy(next.begin(), next.end(), app->m_fft.m_specFull);
        pane.DrawSpectrum();
        pane.TakeChanged(changed);
        for (const QRect& r : changed.Region()) {
            CopyShifted(screen, QPoint(163, 62), pane.m_paneSurface, r.translated(163, 62));
            area += static_cast<int64_t>(r.width()) * r.height();
        }
        for (int x = 0; x < 1028; ++x)
            for (auto layer : {PaneDamage::kBars, PaneDamage::kOver}) {
                const PaneDamage::Rows rows = changed.Column(x, layer);
                pixels += rows.Empty() ? 0 : rows.bottom - rows.top + 1;
            }
        ++frames;
    }
    state.counters["changed_px"] = benchmark::Counter(static_cast<double>(pixels) / std::max<int64_t>(frames, 1));
    state.counters["copied_px"] = benchmark::Counter(static_cast<double>(area) / std::max<int64_t>(frames, 1));
}

// Four steady peak labels drawn again over the same pixels, as 30 times a second under a steady tone.
// Argument: leader lines kept from the last drawing (1) or drawn every time (0).
void BM_SteadyLabels(benchmark::State& state) {
    EnsureGuiApplication();
    auto app = MakeApp(48000, 8192, false);
    CSpectrumPane pane(*app);
    pane.m_paneSurface = QImage(1028, 582, QImage::Format_RGB32);
    pane.m_paneSurface.fill(Qt::white);
    const QImage base = pane.m_paneSurface.copy();
    const bool keep = state.range(0) != 0;
    for (auto _ : state) {
        if (!keep)
            for (auto& memo : pane.m_leaderMemo) memo = {};
        const int peaks[4][2] = {{150, 500}, {300, 380}, {600, 260}, {800, 140}};
        for (int i = 0; i < 4; ++i)
            pane.m_peak[i] = {-20.0 - 10 * i, 1000 + 2000 * i, peaks[i][0], peaks[i][1]};
        pane.DrawPeakLabels(pane.m_paneSurface, 4);
        // The labels' area put back, as the next spectrum does.
        for (int i = 0; i < 4; ++i) {
            const QRect box(pane.m_labelPos[i], QSize(kLabelWidth, kLabelHeight));
            CopyArea(pane.m_paneSurface, base,
                     box | QRect(pane.m_labelAnchor[i], box.bottomLeft()).normalized().adjusted(-3, -3, 3, 3));
        }
    }
}

// The dynamic noise floor of a noisy spectrum at 48 kHz (939 columns).
void BM_NoiseFloor(benchmark::State& state) {
    EnsureGuiApplication();
    auto app = MakeApp(48000, 8192, false);
    CSpectrumPane pane(*app);
    pane.m_dynNoiseFloor = 1;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> level(100.0, 200.0);
    for (int c = 0; c < kPaneColumns; ++c)
        pane.m_column[c].value = level(rng);
    for (auto _ : state) {
        pane.ComputeNoiseFloor(938);
        benchmark::DoNotOptimize(pane.m_noiseFloor);
    }
}

void BM_BuildSheet(benchmark::State& state) {
    EnsureGuiApplication();
    auto app = MakeApp(48000, 8192, state.range(0) != 0);
    CSpectrumPane pane(*app);
    for (auto _ : state)
        benchmark::DoNotOptimize(pane.BuildSheet());
}

// A layout that restarts until its bound: six tall peaks crowded at the right edge.
void BM_LabelLayoutRestartBound(benchmark::State& state) {
    const int peaks[6][2] = {{900, 536}, {903, 497}, {909, 540}, {918, 521}, {929, 536}, {938, 486}};
    QPoint marks[6], initial[6], places[6];
    for (int i = 0; i < 6; ++i) {
        const int ax = 50 + peaks[i][0], h = peaks[i][1];
        marks[i] = {ax, 582 - 25 - h + 1};
        initial[i] = {std::min(((ax + 14) / 16) * 16 + 8, 1028 - 55),
                      std::max(((582 - 25 - h + 19) / 28) * 28 - 50, 0)};
    }
    int restarts = 0;
    for (auto _ : state) {
        std::copy(initial, initial + 6, places);
        restarts = LayoutPeakLabels(6, marks, places, 1028);
        benchmark::DoNotOptimize(places);
    }
    state.counters["restarts"] = restarts;
}

// The overlap pass at its worst: sixteen labels all at one place, so that each after the first searches
// for the nearest free place among those already settled, with the zoom buttons and sixteen mark tips.
void BM_SeparateLabelsAllOnOnePlace(benchmark::State& state) {
    QPoint initial[16], places[16];
    QRect tips[16], zoom[6];
    for (int i = 0; i < 16; ++i) {
        initial[i] = {600, 200};
        tips[i] = QRect(580 + 6 * i, 230, 1, 6);
    }
    for (int i = 0; i < 6; ++i)
        zoom[i] = QRect(39 + 29 * i, 4, 25, 13);
    int moved = 0;
    for (auto _ : state) {
        std::copy(initial, initial + 16, places);
        moved = SeparateLabels(16, places, zoom, 6, tips, 16, QSize(1028, 582));
        benchmark::DoNotOptimize(places);
    }
    state.counters["moved"] = moved;
}

// One noisy spectrum of 4096 bins (8192 points) taken into the shown copy. Argument: the averaging
// choice (off, 4, 16, 64, exponential).
void BM_AverageSpectrum(benchmark::State& state) {
    std::vector<double> spectrum(ShownSpectra::kHalf);
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> level(80.0, 200.0);
    for (double& v : spectrum) v = level(rng);
    ShownSpectra shown;
    shown.SetAveraging(static_cast<int>(state.range(0)));
    const double* const spectra[ShownSpectra::kSpectra] = {spectrum.data(), spectrum.data(), spectrum.data()};
    for (auto _ : state) {
        shown.Take(spectra, 1, 4096);
        benchmark::DoNotOptimize(shown.Spectrum(0));
    }
}

// The scope's picture of a live 192 kHz two-tone (997 Hz at -6 dB, 3001 Hz at -30 dB): each drawn
// trace follows one tick (33 ms) of new samples, at the default time base and gain. Argument:
// interpolation off or on.
void BM_ScopeTrace(benchmark::State& state) {
    EnsureGuiApplication();
    auto app = MakeApp(192000, 8192, false);
    CScopeView view(*app);
    view.m_interpolation = static_cast<int32_t>(state.range(0));
    constexpr int kTickSamples = 192000 * 33 / 1000;
    std::vector<float> signal(kScopeSampleCount + 64 * kTickSamples);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = static_cast<float>(16384.0 * std::sin(2.0 * std::numbers::pi * 997.0 * i / 192000.0) +
                                       1036.0 * std::sin(2.0 * std::numbers::pi * 3001.0 * i / 192000.0));
    int tick = 0;
    for (auto _ : state) {
        const float* newest = signal.data() + (tick++ % 64) * kTickSamples;
        std::copy(newest, newest + kScopeSampleCount, view.m_samples.begin());
        app->m_scopeDataReady = 1;
        benchmark::DoNotOptimize(view.Compose());
        view.ClearChanged();
    }
}

}  // namespace

BENCHMARK(BM_AverageSpectrum)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AcquisitionTick)
    ->Args({16384, 1})
    ->Args({16384, 0})
    ->Args({8192, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawSpectrum)
    ->Args({0, 48000, 8192})
    ->Args({1, 48000, 8192})
    ->Args({1, 192000, 16384})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoisySpectrumToScreen)
    ->Args({0, 0, 0})
    ->Args({4, 0, 0})
    ->Args({4, 1, 0})
    ->Args({4, 0, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SteadyLabels)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoiseFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildSheet)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelLayoutRestartBound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeparateLabelsAllOnOnePlace)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScopeTrace)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
