// Peak readings of single tones played through the analysis tap (24-bit samples with triangular
// dither, the real decimators, one acquisition tick): one peak per tone, at its true frequency and
// level, in the linear layout at D = 1 and 8 and in the low band of the log layout, with both windows.
#include <random>
#include <vector>

#include "core/acquisition_tick.h"
#include "dsp/fft.h"
#include "pane_fixture.h"
#include "tests/support/no_windows_host.h"

namespace {

struct Layout {
    const char* name;
    int rate, n, downSampling;
    bool log;
    int firstBin;  // the tones lie at firstBin + fraction bins of the spectrum that reads them

    int Decimation() const { return log ? 16 : downSampling; }
    double BinHz() const { return double(rate) / (double(n) * Decimation()); }
};

struct Bounds {
    double bin, dB;
};

constexpr Bounds kGaussBounds{1e-5, 0.001};
constexpr Bounds kBlackmanBounds{5e-4, 0.005};

class PeakAccuracy : public PaneTest {
  protected:
    void Configure(const Layout& layout, int window) {
        PaneTest::Configure(layout.rate, layout.n, layout.downSampling, layout.log, window);
        app->m_bits = 24;
        app->m_spectrumRunning = 1;
        pane->m_nbPeakLabels = kMaxPeaks;
    }

    // A sine of amplitude (16-bit units) quantised to 24 bits with triangular dither, fed to the tap
    // until the slowest ring holds a full transform past the decimators' settling, then one tick and
    // the pane drawn.
    void Play(const Layout& layout, double frequency, double amplitude, unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> lsb(-0.5, 0.5);
        const long frames = long(layout.Decimation()) * (layout.n + 1024);
        CWave& wave = app->m_wave;
        for (long i = 0; i < frames;) {
            ASSERT_TRUE(wave.BeginHistoryBlock());
            for (int j = 0; j < kBlockFrames; ++j, ++i) {
                const double x = amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / layout.rate);
                wave.AppendHistorySample(std::round(x * 256.0 + lsb(rng) + lsb(rng)) / 256.0);
            }
            wave.PublishHistoryBlock();
        }
        NoWindowsHost host;
        CAcquisitionTick tick(*app, host);
        tick.Run();
        Draw();
    }

    // The plot column of a frequency in the current layout.
    double ColumnOf(double frequency) const {
        if (!app->m_logFreqScale) return frequency * pane->m_colsPerHz;
        return std::log10(frequency / 20.0) * kLogColumns / std::log10(pane->m_rangeHz / 20.0);
    }

    // The peaks within six bins of frequency.
    std::vector<SpectrumPeak> PeaksNear(double frequency, double binHz) const {
        std::vector<SpectrumPeak> near;
        for (int i = 0; i < pane->m_peakCount; ++i)
            if (std::abs(pane->m_peak[i].frequencyHz - frequency) <= 6.0 * binHz)
                near.push_back(pane->m_peak[i]);
        return near;
    }
};

// The level a tone of this amplitude reads on a bin centre: the display scale's own truth.
double TrueLevel(double amplitude, int n) {
    const double v = (2.0 * std::log2(amplitude * n / 2.0) - SpectrumReference(n)) * 12.04146 + 520.0;
    return v / 4.0 - 130.0;
}

constexpr double kHalfScale = 32767.0 / 2.0;  // -6.02 dB

const Layout kLayouts[] = {
    {"linear 48k N 1024 D 1", 48000, 1024, 1, false, 150},
    {"linear 48k N 8192 D 1", 48000, 8192, 1, false, 1200},
    {"linear 48k N 1024 D 8", 48000, 1024, 8, false, 150},
    {"linear 44.1k N 8192 D 8", 44100, 8192, 8, false, 1200},
    {"log low band 48k N 1024", 48000, 1024, 1, true, 34},
    {"log low band 48k N 8192", 48000, 8192, 1, true, 300},
    {"log low band 192k N 1024", 192000, 1024, 1, true, 8},
    {"log low band 192k N 8192", 192000, 8192, 1, true, 60},
};

// Fractions across a bin, with the two halves' edges: 0.496 and 0.504 put the two top bins in one
// column rounding to one height when several bins share a column.
const double kFractions[] = {0.0, 0.1, 0.25, 0.4, 0.496, 0.5, 0.504, 0.6, 0.75, 0.9, 0.999};

TEST_F(PeakAccuracy, OneTonesPeakIsOneReadingAtItsTrueFrequencyAndLevel) {
    unsigned seed = 1;
    for (const int window : {kWindowGauss, kWindowBlackman}) {
        const Bounds bounds = window == kWindowGauss ? kGaussBounds : kBlackmanBounds;
        for (const Layout& layout : kLayouts) {
            Configure(layout, window);
            for (const double fraction : kFractions) {
                const double bins = layout.firstBin + fraction;
                const double frequency = bins * layout.BinHz();
                Play(layout, frequency, kHalfScale, ++seed);
                const auto near = PeaksNear(frequency, layout.BinHz());
                const std::string where = std::string(layout.name) + (window ? " blackman" : " gauss") +
                                          " at bin " + std::to_string(bins);
                ASSERT_EQ(near.size(), 1u) << where;
                EXPECT_NEAR(near[0].frequencyHz / layout.BinHz(), bins, bounds.bin) << where;
                EXPECT_NEAR(near[0].level, TrueLevel(kHalfScale, layout.n), bounds.dB) << where;
            }
        }
    }
}

// Cases a user meets: a low tone at a coarse FFT length, whose column holds the bin beside the top;
// tones in the log layout's lowest bins, where one bin spans many columns. The reading and the mark
// belong to the tone, not to the column that found it.
TEST_F(PeakAccuracy, TonesWhoseColumnDoesNotHoldTheTopBin) {
    struct Case {
        Layout layout;
        double frequency, amplitude;
    };
    const Case cases[] = {
        {{"436 Hz at N 1024", 48000, 1024, 1, false, 0}, 436.0, kHalfScale},
        {{"44 Hz log 192k N 1024", 192000, 1024, 1, true, 0}, 44.0, kHalfScale},
        {{"26 Hz log 192k N 8192", 192000, 8192, 1, true, 0}, 26.0, kHalfScale},
    };
    for (const Case& c : cases) {
        Configure(c.layout, kWindowGauss);
        Play(c.layout, c.frequency, c.amplitude, 7);
        const auto near = PeaksNear(c.frequency, c.layout.BinHz() * 4.0);
        ASSERT_EQ(near.size(), 1u) << c.layout.name;
        EXPECT_NEAR(near[0].frequencyHz, c.frequency, 1e-3) << c.layout.name;
        EXPECT_NEAR(near[0].level, TrueLevel(c.amplitude, c.layout.n), kGaussBounds.dB) << c.layout.name;
        EXPECT_NEAR(near[0].column, ColumnOf(c.frequency), 1.0)
            << c.layout.name << ": the mark stands on the tone";
    }
}

// 1362 Hz at 48 kHz lies just below the top of the divided-by-16 band (1375 Hz), where that spectrum's
// decimation filter already reads it 0.24 dB low; the divided-by-4 spectrum overlaps it there and must
// give the reading, also when both round to the same bar height (the levels step across one unit).
TEST_F(PeakAccuracy, AToneInTheStitchedOverlapIsReadFromTheSpectrumThatReadsItHigher) {
    const Layout layout{"1362 Hz log 48k N 8192", 48000, 8192, 1, true, 0};
    Configure(layout, kWindowGauss);
    for (const double dB : {-20.0, -20.07, -20.14, -20.21}) {
        const double amplitude = 32767.0 * std::pow(10.0, dB / 20.0);
        Play(layout, 1362.0, amplitude, 5);
        const auto near = PeaksNear(1362.0, 4.0 * layout.BinHz());
        ASSERT_EQ(near.size(), 1u) << dB;
        EXPECT_NEAR(near[0].frequencyHz, 1362.0, 1e-3) << dB;
        EXPECT_NEAR(near[0].level, TrueLevel(amplitude, layout.n), kGaussBounds.dB) << dB;
    }
}

// A tone below the lowest analysed frequency (250 Hz at N = 1024) leaves its skirt on the first
// columns; that is no peak.
TEST_F(PeakAccuracy, ASkirtBelowTheLowestAnalysedFrequencyIsNoPeak) {
    const Layout layout{"180 Hz at N 1024", 48000, 1024, 1, false, 0};
    Configure(layout, kWindowGauss);
    Play(layout, 180.0, kHalfScale, 3);
    ASSERT_EQ(pane->m_minFreqHz, 250);
    EXPECT_EQ(pane->m_peakCount, 0);
}

}  // namespace
