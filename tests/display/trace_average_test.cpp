// The spectrum the pane holds: linear-power averaging of white noise, the running and exponential
// averages' arithmetic, the peak-hold trace and freeze.
#include <cstring>
#include <random>
#include <vector>

#include "display/trace_average.h"
#include "pane_fixture.h"

namespace {

constexpr int kBaseline = 582 - 25 - 1;  // display value 0
const QColor kHoldTeal(0, 140, 140);

double PowerOf(double units) {
    return std::pow(10.0, units / 40.0);
}

// Spectra of independent white-noise blocks through the FFT engine.
class NoiseSpectra {
  public:
    explicit NoiseSpectra(int n) : m_n(n), m_in(n), m_out(n / 2) {
        m_fft.ComputeWindow(kWindowGauss, n);
        m_fft.Setup(n);
    }
    const double* Next() {
        std::normal_distribution<double> noise(0.0, 1000.0);
        for (double& s : m_in)
            s = noise(m_random);
        m_fft.ComputeSpectrum(m_n, m_in.data(), m_out.data());
        return m_out.data();
    }

  private:
    int m_n;
    Cfft m_fft;
    std::mt19937 m_random{20261217};
    std::vector<double> m_in, m_out;
};

// Variance over mean squared of the power of bins 16..half-16, pooled over the spectra given.
struct PowerSpread {
    double sum = 0.0, sumSquares = 0.0;
    long count = 0;
    void Add(const double* spectrum, int half) {
        for (int k = 16; k < half - 16; ++k) {
            const double p = PowerOf(spectrum[k]);
            sum += p;
            sumSquares += p * p;
            ++count;
        }
    }
    double Normalised() const {
        const double mean = sum / count;
        return (sumSquares / count - mean * mean) / (mean * mean);
    }
};

// The running average of `span` white-noise spectra, sampled once per `span` spectra so the samples
// share no spectrum, against single spectra of the same noise.
TEST(SpectrumAverage, WhiteNoiseVarianceFallsByTheNumberAveraged) {
    constexpr int kN = 4096, kHalf = kN / 2, kSamples = 24;
    struct Case {
        int averaging, span;
    };
    for (const Case c : {Case{kAverage4, 4}, Case{kAverage16, 16}}) {
        NoiseSpectra noise(kN);
        ShownSpectra single, averaged;
        averaged.SetAveraging(c.averaging);
        PowerSpread singleSpread, averagedSpread;
        for (int i = 1; i <= kSamples * c.span; ++i) {
            const double* spectrum = noise.Next();
            const double* const spectra[3] = {spectrum, spectrum, spectrum};
            single.Take(spectra, 1, kHalf);
            averaged.Take(spectra, 1, kHalf);
            if (i % c.span != 0) continue;
            singleSpread.Add(single.Spectrum(0), kHalf);
            averagedSpread.Add(averaged.Spectrum(0), kHalf);
        }
        const double drop = 10.0 * std::log10(averagedSpread.Normalised() / singleSpread.Normalised());
        const double expected = -10.0 * std::log10(double(c.span));  // -6.02 dB for 4
        EXPECT_NEAR(drop, expected, 0.1 * std::abs(expected)) << "average of " << c.span;
        EXPECT_EQ(averaged.Count(), c.span);
    }
}

// A spectrum leaves the running average once `span` newer ones came; empty bins stay exactly empty;
// the exponential average moves by its weight.
TEST(SpectrumAverage, RunningAndExponentialArithmetic) {
    constexpr int kHalf = 64;
    std::vector<double> low(kHalf, 200.0), high(kHalf, 280.0);  // -80 dB and -60 dB
    low[3] = high[3] = 0.0;
    const double* const lows[3] = {low.data(), low.data(), low.data()};
    const double* const highs[3] = {high.data(), high.data(), high.data()};

    for (int averaging : {kAverage4, kAverage16, kAverage64}) {
        const int span = AveragedSpectra(averaging);
        ShownSpectra shown;
        shown.SetAveraging(averaging);
        shown.Take(lows, 3, kHalf);
        // Two spectra: the mean power of -80 dB and -60 dB.
        shown.Take(highs, 3, kHalf);
        const double mean = 40.0 * std::log10((PowerOf(200.0) + PowerOf(280.0)) / 2.0);
        EXPECT_NEAR(shown.Spectrum(2)[10], mean, 1e-6) << span;
        for (int i = 1; i < span; ++i)
            shown.Take(highs, 3, kHalf);
        EXPECT_NEAR(shown.Spectrum(0)[10], 280.0, 1e-6) << span << ": the first spectrum has gone";
        EXPECT_EQ(shown.Spectrum(1)[3], 0.0) << span;
        // Many turns of the ring later the sums have not drifted.
        for (int i = 0; i < 5 * span; ++i)
            shown.Take(i % 2 ? highs : lows, 3, kHalf);
        for (int i = 0; i < span; ++i)
            shown.Take(lows, 3, kHalf);
        EXPECT_NEAR(shown.Spectrum(0)[10], 200.0, 1e-6) << span;
    }

    ShownSpectra exponential;
    exponential.SetAveraging(kAverageExponential);
    exponential.Take(lows, 1, kHalf);
    EXPECT_NEAR(exponential.Spectrum(0)[10], 200.0, 1e-9) << "the first spectrum is the average";
    for (int i = 0; i < 3; ++i)
        exponential.Take(highs, 1, kHalf);
    const double keep = std::pow(1.0 - kExponentialWeight, 3);
    const double expected = 40.0 * std::log10(keep * PowerOf(200.0) + (1.0 - keep) * PowerOf(280.0));
    EXPECT_NEAR(exponential.Spectrum(0)[10], expected, 1e-6);
    EXPECT_EQ(exponential.Spectrum(0)[3], 0.0);

    exponential.SetAveraging(kAverageOff);
    exponential.Take(lows, 1, kHalf);
    EXPECT_EQ(exponential.Spectrum(0)[10], 200.0) << "off copies";
}

using SpectrumHold = PaneTest;

// On the pane: the drawn bars of white noise averaged over 16 spectra keep the noise's mean power (a
// mean of decibels would lie 2.5 dB under it), with a quarter of the single spectra's spread.
TEST_F(SpectrumHold, AveragedNoiseKeepsItsPowerOnThePane) {
    Configure(48000, 2048);  // one bin a column
    pane->m_nbPeakLabels = 0;
    NoiseSpectra noise(2048);
    auto drawn = [&](int averaging) {
        pane->SetAveraging(averaging);
        for (int i = 0; i < 16; ++i) {
            std::memcpy(app->m_fft.m_specFull, noise.Next(), sizeof(double) * 1024);
            Draw();
        }
        double sum = 0.0, power = 0.0;
        for (int c = 100; c < 900; ++c) {
            sum += pane->m_column[c].value;
            power += PowerOf(pane->m_column[c].value);
        }
        return std::pair{sum / 800.0, 40.0 * std::log10(power / 800.0)};
    };
    const auto [singleMean, singlePower] = drawn(kAverageOff);
    const auto [averagedMean, averagedPower] = drawn(kAverage16);
    EXPECT_NEAR(singlePower - singleMean, 10.0, 2.0) << "2.5 dB: a single spectrum's decibels lie low";
    EXPECT_NEAR(averagedPower - averagedMean, 0.6, 0.4);
    EXPECT_NEAR(averagedPower, singlePower, 2.0) << "the power stays";
}

// The hold trace: a tone at bin 100 then one at bin 200; the trace keeps the first's top in its own
// colour and goes when the hold is switched off.
TEST_F(SpectrumHold, HoldTraceKeepsTheHighestLevelOfEachColumn) {
    Configure(48000, 2048);
    pane->m_nbPeakLabels = 0;
    double* s = app->m_fft.m_specFull;
    std::fill(s + 2, s + 1024, 40.0);
    s[100] = 300.0;
    Draw();
    const QImage withoutHold = pane->m_paneSurface.copy();
    EXPECT_EQ(CountColour(pane->m_paneSurface, 0, 0, 1028, 582, kHoldTeal), 0) << "off by default";

    pane->SetPeakHold(true);
    Draw();
    s[100] = 40.0;
    s[200] = 200.0;
    Draw();
    // Bars stand one pixel right of their column: bin 100's at x = 151, its top 300 pixels up, and the
    // trace one pixel above it.
    EXPECT_EQ(PaneAt(151, kBaseline - 300), kHoldTeal);
    EXPECT_EQ(PaneAt(151, kBaseline - 301), kSheetBackground);
    EXPECT_NE(PaneAt(151, kBaseline - 100), kCurveRed) << "the bar itself has fallen";
    EXPECT_EQ(PaneAt(251, kBaseline - 200), kHoldTeal) << "the trace caps the new peak";
    EXPECT_EQ(PaneAt(251, kBaseline - 199), kCurveRed);
    EXPECT_EQ(PaneAt(400, kBaseline - 40), kHoldTeal) << "and the noise";
    EXPECT_EQ(PaneAt(400, kBaseline - 39), kCurveRed);
    // The steps to and from the held peak are vertical runs that move on halfway (y 387).
    EXPECT_EQ(PaneAt(151, kBaseline - 200), kHoldTeal);
    EXPECT_EQ(PaneAt(150, kBaseline - 100), kHoldTeal);
    EXPECT_EQ(PaneAt(152, kBaseline - 100), kHoldTeal);
    EXPECT_NE(PaneAt(151, kBaseline - 100), kHoldTeal);

    pane->SetPeakHold(false);
    s[100] = 300.0;
    s[200] = 40.0;
    Draw();
    EXPECT_EQ(pane->m_paneSurface, withoutHold) << "switched off, the trace is put back to the sheet";
}

// Frozen, the pane keeps the spectrum it drew, through a rebuilt sheet as well; the held spectrum is
// what a redraw draws.
TEST_F(SpectrumHold, FreezeKeepsTheDrawnSpectrum) {
    Configure(48000, 2048);
    pane->m_nbPeakLabels = 2;
    double* s = app->m_fft.m_specFull;
    s[100] = 300.0;
    Draw();
    const QImage first = pane->m_paneSurface.copy();
    pane->SetFrozen(true);
    s[100] = 0.0;
    s[300] = 250.0;
    app->m_spectrumRunning = 1;
    app->m_spectrumUpdated = 1;
    ASSERT_TRUE(pane->OnPaint());
    EXPECT_EQ(app->m_spectrumUpdated, 0) << "the new spectrum is taken off the queue";
    EXPECT_EQ(pane->m_paneSurface, first);
    pane->m_sheetSurface = QImage();
    ASSERT_TRUE(pane->OnPaint());
    EXPECT_EQ(pane->m_paneSurface, first) << "a new sheet shows the frozen spectrum again";

    pane->SetFrozen(false);
    Draw();
    EXPECT_EQ(PaneAt(351, kBaseline - 100), kCurveRed);
    EXPECT_NE(PaneAt(151, kBaseline - 100), kCurveRed);
}

}  // namespace
