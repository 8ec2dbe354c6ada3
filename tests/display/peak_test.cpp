// Peak search: sines through the FFT engine, and candidate lists and spectra set up by hand.
#include <algorithm>
#include <cmath>

#include "pane_fixture.h"

namespace {

using PeakSearch = PaneTest;

// Turns a positive sine amplitude into decibels below 32767, the scale peak levels are read on, so
// 3276.7 gives -20.
double Db(double amplitude) {
    return 20.0 * std::log10(amplitude / 32767.0);
}

// Bins are 48000 / 2048 = 23.4375 Hz wide, so the tone completes exactly 100 periods in the
// transform and both neighbours of bin 100 read alike. Refinement then has nothing to shift, and
// the level can be compared with the raw bin.
TEST_F(PeakSearch, ASineOnABinCentreGivesOnePeakAtThatBinsFrequencyAndLevel) {
    Configure(48000, 2048);
    pane->m_nbPeakLabels = kMaxPeaks;  // so that m_labelsShown counts the peaks
    const int k = 100;
    Analyse({{k * 48000.0 / 2048, 3276.7}});  // 2343.75 Hz, -20 dB
    Draw();

    ASSERT_EQ(pane->m_labelsShown, 1);
    const SpectrumPeak& peak = pane->m_peak[0];
    EXPECT_EQ(peak.frequency, 2344);
    EXPECT_EQ(peak.column, k);
    // Four spectrum units make one decibel and 520 is full scale, so a -20 dB tone stands at 440.
    EXPECT_DOUBLE_EQ(peak.level, app->m_fft.m_specFull[k] / 4.0 - 130.0);
    EXPECT_NEAR(peak.level, -20.0, 0.01);
    EXPECT_EQ(peak.height, std::lround(app->m_fft.m_specFull[k]));
}

// The Gaussian window's log spectrum is a parabola, so three bins give the true peak exactly.
TEST_F(PeakSearch, OffBinSinesAreRefinedToTheirTrueFrequencyAndLevel) {
    for (int n : {2048, 16384}) {
        Configure(48000, n);
        // Each offset stays under half a bin, so bin 300 remains the highest and delta should come
        // back as the offset itself, negative when the tone lies below the bin.
        for (double offset : {0.13, 0.3, 0.45, -0.2, -0.41}) {
            const double amplitude = 1000.0;
            const double bin = 300 + offset;
            Analyse({{bin * 48000.0 / n, amplitude}});
            const double* s = app->m_fft.m_specFull;
            const int k = static_cast<int>(std::max_element(s + 290, s + 310) - s);
            double delta = 0.0;
            const double top = InterpolatePeakBin(s, k, n / 2, &delta);
            EXPECT_NEAR(k + delta, bin, 0.002) << "n " << n << " offset " << offset;
            EXPECT_NEAR(top / 4.0 - 130.0, Db(amplitude), 0.02) << "n " << n << " offset " << offset;
        }
    }
}

// Bins are about 10.77 Hz wide here, which puts the tone near bin 114.65. The nearest bin centre
// is about 1238 Hz, so a reading of 1234 can only come from interpolation.
TEST_F(PeakSearch, AnOffBinPeakOnThePaneCarriesTheTrueFrequencyAndLevel) {
    Configure(44100, 4096);
    pane->m_nbPeakLabels = kMaxPeaks;
    const double frequency = 1234.4;
    Analyse({{frequency, 8000.0}});
    Draw();
    ASSERT_EQ(pane->m_labelsShown, 1);
    EXPECT_EQ(pane->m_peak[0].frequency, 1234);
    EXPECT_NEAR(pane->m_peak[0].level, Db(8000.0), 0.02);
}

TEST_F(PeakSearch, NothingSixDecibelsAboveTheFloorGivesNoPeakAndNoLabel) {
    Configure(48000, 8192);
    Analyse({{1000.0, 32767.0 * 1e-5}});  // -100 dB: below the floor's lowest place, -90 dB
    Draw();
    EXPECT_EQ(pane->m_labelsShown, 0);
    EXPECT_EQ(CountColour(pane->m_paneSurface, 0, 0, 1028, 582, kLabelCyan), 0);
}

TEST_F(PeakSearch, EntriesTwoColumnsApartKeepOne) {
    // Strongest first in the list: a stronger right one stays; a stronger left one gives way to the
    // weaker right one.
    struct Case {
        // Columns of the two candidates and of the survivor; a kept of -1 means that both must
        // survive.
        int strong, weak, kept;
    };
    for (const Case& c : {Case{12, 10, 12}, Case{10, 12, 12}, Case{40, 44, -1}}) {
        // The first two cases use the same columns, so candidates of the previous case have to be
        // cleared.
        std::fill(std::begin(pane->m_candidate), std::end(pane->m_candidate), PeakCandidate{});
        pane->m_candidate[c.strong] = {60, c.strong, 0};
        pane->m_candidate[c.weak] = {40, c.weak, 0};
        if (c.kept < 0) {
            ASSERT_EQ(pane->SelectPeaks(2, 900), 2) << "four apart is two peaks";
            continue;
        }
        ASSERT_EQ(pane->SelectPeaks(2, 900), 1) << c.strong << " and " << c.weak;
        EXPECT_EQ(pane->m_candidateList[0], c.kept);
        // The entry after the last surviving peak reads -1.
        EXPECT_EQ(pane->m_candidateList[1], -1);
    }
}

TEST_F(PeakSearch, ARunOfNeighbouringColumnsIsOnePeakAndTheStrongestTwentyAreKept) {
    auto& candidate = pane->m_candidate;
    const int run[5] = {30, 40, 90, 41, 31};  // columns 20..24
    for (int i = 0; i < 5; ++i)
        candidate[20 + i] = {run[i], 20 + i, 0};
    // Heights run from 25 to 54. With the run merged into column 22 there are 31 peaks for twenty
    // places, so the list should end at column 210, height 36.
    for (int i = 0; i < 30; ++i)  // single columns 100, 110, ..., 390, the later the stronger
        candidate[100 + 10 * i] = {25 + i, 100 + 10 * i, 0};

    ASSERT_EQ(pane->SelectPeaks(2, 900), kMaxPeaks);
    EXPECT_EQ(pane->m_candidateList[0], 22);
    for (int i = 1; i < kMaxPeaks; ++i)
        EXPECT_EQ(pane->m_candidateList[i], 390 - 10 * (i - 1));
    // Column 21 is 40 high, more than the last column kept, so it would have earned a place had
    // the run not been merged.
    EXPECT_EQ(std::count(pane->m_candidateList, pane->m_candidateList + kPaneColumns, 21), 0);
}

// A peak made by hand: bin k with equal neighbours, so its frequency is the bin's.
class HandPeak : public PaneTest {
  protected:
    // Writes just three bins and one candidate, then returns how many peaks survive. The candidate
    // sits in column 50 whatever its bin, since the frequency comes from k and the spectrum. k
    // must be at least 1, and the caller sets m_minFreqHz because nothing is drawn here.
    int Interpolate(int k, double level, int spectrum = 0) {
        double* s = spectrum == 0   ? app->m_fft.m_specFull
                    : spectrum == 1 ? app->m_fft.m_specDiv4
                                    : app->m_fft.m_specDiv16;
        s[k - 1] = s[k + 1] = level - 40.0;
        s[k] = level;
        pane->m_candidate[50] = {100, k, spectrum};
        pane->m_candidateList[0] = 50;
        return pane->InterpolatePeaks(1);
    }
};

TEST_F(HandPeak, PeaksAtOrBelowTheLowestAnalysedFrequencyAreDropped) {
    Configure(48000, 2048);  // bin 4 is 93.75 Hz, shown as 94
    struct Case {
        bool logLayout;
        int minFreqHz, kept;
    };
    // A limit equal to the shown frequency already drops the peak.
    for (const Case& c : {Case{false, 93, 1}, Case{false, 94, 0}, Case{false, 95, 0}}) {
        pane->m_minFreqHz = c.minFreqHz;
        EXPECT_EQ(Interpolate(4, 400.0), c.kept) << "lowest " << c.minFreqHz;
    }
    // The log layout's divided-by-16 spectrum: bin 7 of 3000 Hz / 2048 is 10.25 Hz; bin 27 39.55 Hz.
    app->m_logFreqScale = 1;
    pane->m_minFreqHz = 20;
    EXPECT_EQ(Interpolate(7, 400.0, 2), 0);
    ASSERT_EQ(Interpolate(27, 400.0, 2), 1);
    EXPECT_EQ(pane->m_peak[0].frequency, 40);
}

TEST_F(HandPeak, FrequenciesAreDividedByTheDecimationOfTheirSpectrum) {
    struct Case {
        int downSampling;
        bool logLayout;
        int spectrum, k, frequency;
    };
    // Bin 512 of 2048 is a quarter of the ring's rate: 12000 Hz undivided, 48000 / 16 / 4 = 750 Hz
    // in spectrum 2. The linear layout divides by the down-sampling instead.
    for (const Case& c :
         {Case{1, false, 0, 512, 12000}, Case{4, false, 0, 512, 3000}, Case{8, false, 0, 512, 1500},
          Case{1, true, 0, 512, 12000}, Case{1, true, 1, 512, 3000}, Case{1, true, 2, 512, 750}}) {
        Configure(48000, 2048, c.downSampling, c.logLayout);
        pane->m_minFreqHz = 20;
        ASSERT_EQ(Interpolate(c.k, 400.0, c.spectrum), 1);
        EXPECT_EQ(pane->m_peak[0].frequency, c.frequency)
            << "D " << c.downSampling << " spectrum " << c.spectrum;
    }
}

TEST_F(HandPeak, ALevelWithinATenthOfADecibelOfFullScaleIsShownAsFullScale) {
    Configure(48000, 2048);
    pane->m_minFreqHz = 20;
    struct Case {
        double value, level;
    };
    // A tenth of a decibel is 0.4 units around 520: 519.65 is -0.0875 dB and snaps to 0, while
    // 519.5 is -0.125 dB and stays.
    for (const Case& c : {Case{520.3, 0.0}, Case{519.65, 0.0}, Case{520.5, 0.125}, Case{519.5, -0.125}}) {
        ASSERT_EQ(Interpolate(100, c.value), 1);
        EXPECT_DOUBLE_EQ(pane->m_peak[0].level, c.level) << c.value;
    }
}

}  // namespace
