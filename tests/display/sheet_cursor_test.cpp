// The pointer readout, the markers and the readout strip on known spectra.
#include <cstring>

#include "display/decimal_text.h"
#include "display/glyph_cells.h"
#include "display/sheet_cursor.h"
#include "pane_fixture.h"

namespace {

constexpr int kBaseline = 582 - 25 - 1;
constexpr int kMarkerTop = kBaseline - 540 + 1;
const QColor kMarkerA(0, 150, 0), kMarkerB(150, 0, 200);

using Readout = PaneTest;

// -20 dB at 1000 Hz and -40 dB at 3000 Hz, 48 kHz, N = 2048 (one bin a column, 23.4375 Hz a bin).
class TwoTones : public PaneTest {
  protected:
    void SetUp() override {
        PaneTest::SetUp();
        Configure(48000, 2048);
        pane->m_nbPeakLabels = 0;
        Analyse({{1000.0, 3276.7}, {3000.0, 327.67}});
        Draw();
        ASSERT_EQ(pane->m_peakCount, 2);
    }
    const SpectrumPeak& PeakNear(double hz) const {
        return std::abs(pane->m_peak[0].frequencyHz - hz) < 50.0 ? pane->m_peak[0] : pane->m_peak[1];
    }
    int PeakX(double hz) const { return pane->m_plotLeft + PeakNear(hz).column; }
};

TEST_F(TwoTones, PointerReadsTheFrequencyUnderItAndTheLevelInterpolatedThere) {
    // On a whole bin the reading is the bin's own level.
    const double* s = app->m_fft.m_specFull;
    for (int k : {43, 100, 128}) {
        const auto reading = pane->ReadAt({pane->m_plotLeft + k, 300});
        ASSERT_TRUE(reading) << k;
        EXPECT_DOUBLE_EQ(reading->frequencyHz, k * 23.4375);
        EXPECT_NEAR(reading->levelDb, s[k] / 4.0 - 130.0, 1e-9);
    }
    // At the peak's own offset the parabola gives the peak's level (the Gaussian window needs no
    // correction).
    double delta = 0.0;
    const int k = ClimbToPeakBin(s, 43, 1024);
    const double top = InterpolatePeakBin(s, k, 1024, &delta);
    EXPECT_NEAR(LevelAtBin(s, 1024, k + delta), top, 1e-9);
    EXPECT_NEAR(top / 4.0 - 130.0, -20.0, 0.01);

    EXPECT_FALSE(pane->ReadAt({pane->m_plotLeft - 1, 300})) << "left of the plot";
    EXPECT_FALSE(pane->ReadAt({pane->m_plotLeft + 939, 300})) << "right of it";
    EXPECT_FALSE(pane->ReadAt({pane->m_plotLeft + 100, kBaseline + 2})) << "on the frequency scale";
    EXPECT_EQ(pane->ReadoutText(QPoint(pane->m_plotLeft + 100, 300)),
              ReadoutHz(2343.75) + " " + DecimalText(s[100] / 4.0 - 130.0, 2) + "dB");
    EXPECT_EQ(pane->ReadoutText(std::nullopt), "") << "no pointer, no markers";
}

TEST_F(TwoTones, MarkersGoOnTheNearestPeakAndReadTheirDifference) {
    EXPECT_FALSE(pane->PlaceMarker({10, 300})) << "a click off the plot places nothing";
    ASSERT_TRUE(pane->PlaceMarker({PeakX(1000.0) + 20, 100}));
    ASSERT_TRUE(pane->PlaceMarker({PeakX(3000.0) - 30, 500}));
    EXPECT_EQ(pane->ReadoutText(std::nullopt),
              "A 1000.0Hz -20.00dB   B 3000.0Hz -40.00dB   B-A 2000.0Hz -20.00dB");
    const auto b = pane->MarkerReading(1);
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->levelDb, PeakNear(3000.0).level);
    EXPECT_DOUBLE_EQ(b->frequencyHz, PeakNear(3000.0).frequencyHz);

    // A third click starts again with A.
    ASSERT_TRUE(pane->PlaceMarker({PeakX(3000.0), 100}));
    EXPECT_EQ(pane->ReadoutText(std::nullopt), "A 3000.0Hz -40.00dB");

    app->m_linearAmp = 1;
    EXPECT_EQ(pane->ReadoutText(std::nullopt), "A 3000.0Hz 0.0100") << "amplitude in the linear scale";
}

// Pixel-exact: each marker a one-pixel line on its peak's column from the top of the tallest bar to
// the baseline, its letter right of the line's top; cleared, the pane is what it was without them.
TEST_F(TwoTones, MarkersAreThinLinesPutBackWhenCleared) {
    const QImage without = pane->m_paneSurface.copy();
    pane->PlaceMarker({PeakX(1000.0), 300});
    pane->PlaceMarker({PeakX(3000.0), 300});
    pane->RedrawShown();
    const QImage& p = pane->m_paneSurface;
    for (const auto& [x, colour] : {std::pair{PeakX(1000.0), kMarkerA}, std::pair{PeakX(3000.0), kMarkerB}}) {
        EXPECT_EQ(CountColour(p, x, kMarkerTop, 1, 540, colour), 540);
        EXPECT_EQ(CountColour(p, x - 1, 0, 1, 582, colour), 0);
        EXPECT_NE(PaneAt(x, kMarkerTop - 1), colour);
        EXPECT_NE(PaneAt(x, kBaseline + 1), colour);
    }
    EXPECT_TRUE(ShowsText(p, PeakX(1000.0) + 2, kMarkerTop, "A", TextAlign::kLeftTop, kMarkerA));
    EXPECT_TRUE(ShowsText(p, PeakX(3000.0) + 2, kMarkerTop, "B", TextAlign::kLeftTop, kMarkerB));
    EXPECT_EQ(CountColour(p, 0, 0, 1028, 582, kMarkerA) + CountColour(p, 0, 0, 1028, 582, kMarkerB),
              2 * 540 + CountColour(p, PeakX(1000.0) + 2, kMarkerTop, 7, 14, kMarkerA) +
                  CountColour(p, PeakX(3000.0) + 2, kMarkerTop, 7, 14, kMarkerB))
        << "nothing else in the markers' colours";

    pane->ClearMarkers();
    pane->RedrawShown();
    EXPECT_EQ(pane->m_paneSurface, without);
}

// The log layout reads each band from its own spectrum; the reading at a tone's column lies within
// that column's width of the tone.
TEST_F(Readout, LogLayoutReadsTheSpectrumOfTheBand) {
    Configure(48000, 4096, 1, true);
    pane->m_nbPeakLabels = 0;
    Analyse({{1000.0, 3276.7}}, 0);
    Analyse({{1000.0 * 4.0, 3276.7}}, 1);  // the divided-by-4 ring: 1000 Hz of the signal
    Analyse({{1000.0 * 16.0, 3276.7}}, 2);
    Draw();
    ASSERT_GE(pane->m_peakCount, 1);
    const SpectrumPeak& peak = pane->m_peak[0];
    EXPECT_NEAR(peak.frequencyHz, 1000.0, 1.0);
    const auto reading = pane->ReadAt({pane->m_plotLeft + peak.column, 200});
    ASSERT_TRUE(reading);
    const double columnsPerDecade = 939 / std::log10(pane->m_rangeHz / 20.0);
    EXPECT_NEAR(reading->frequencyHz, 1000.0, 1000.0 * (std::pow(10.0, 1.0 / columnsPerDecade) - 1.0));
    // 1000 Hz lies below a sixteenth of the range: the divided-by-16 spectrum draws it.
    ASSERT_LT(1000.0, pane->m_rangeHz / 16);
    const double binHz = 48000.0 / (4096 * 16);
    EXPECT_NEAR(reading->levelDb,
                LevelAtBin(pane->m_shown.Spectrum(2), 2048, reading->frequencyHz / binHz) / 4.0 - 130.0, 1e-9);
    ASSERT_TRUE(pane->PlaceMarker({pane->m_plotLeft + peak.column, 200}));
    EXPECT_EQ(pane->ReadoutText(std::nullopt), "A " + ReadoutHz(peak.frequencyHz) + " -20.00dB");
    EXPECT_FALSE(pane->ReadAt({pane->m_plotLeft + 939, 200}));
}

// The strip: the line right-aligned in the pane's font, black on the background, nothing else.
TEST_F(Readout, StripShowsTheLineRightAlignedOnTheBackground) {
    const QColor background(240, 240, 240);
    ReadoutStrip strip(background);
    const std::string text = "A 1000.0Hz -20.00dB   2343.8Hz -93.51dB";
    const QImage& image = strip.Render(text, 400);
    ASSERT_EQ(image.size(), QSize(400, 14));
    QImage expected(400, 14, QImage::Format_RGB32);
    expected.fill(background);
    GlyphCells(SharedDrawingObjects().m_hFont, 7, 14, Qt::black, background)
        .Write(expected, 400 - 7 * static_cast<int>(text.size()), 0, text.c_str());
    EXPECT_EQ(image, expected);
    const int textLeft = 400 - 7 * static_cast<int>(text.size());
    EXPECT_EQ(CountColour(image, 0, 0, textLeft, 14, background), textLeft * 14);
    EXPECT_GT(CountColour(image, textLeft, 0, 7, 14, Qt::black), 10) << "the A";

    EXPECT_EQ(strip.Render("", 400).pixelColor(399, 13), background);
}

}  // namespace
