// The curve on the pane: bar and mark geometry, the column envelope in both layouts, the floor line,
// the paint sequence, the redraw over the previous spectrum, and the PNG rendering.
#include <QDir>
#include <QTemporaryDir>
#include <cstring>
#include <random>
#include <vector>

#include "display/pane_math.h"
#include "pane_fixture.h"

namespace {

constexpr int kBaseline = 582 - 25 - 1;  // display value 0

bool SameImage(const QImage& a, const QImage& b) {
    return a.size() == b.size() && std::memcmp(a.constBits(), b.constBits(), a.sizeInBytes()) == 0;
}

// Pixels that differ between before and after and lie outside the repainted region.
int ChangedOutside(const QImage& before, const QImage& after, const QRegion& repainted) {
    int outside = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            outside += before.pixel(x, y) != after.pixel(x, y) && !repainted.contains(QPoint(x, y));
    return outside;
}

int Area(const QRegion& region) {
    int area = 0;
    for (const QRect& r : region)
        area += r.width() * r.height();
    return area;
}

class Curve : public PaneTest {
  protected:
    // A new pane at 48 kHz, N = 8192, with the floor line shown, for drawings compared with others.
    void ConfigureRedraw(bool logLayout, bool linearAmp) {
        Configure(48000, 8192, 1, logLayout);
        app->m_linearAmp = linearAmp ? 1 : 0;
        app->m_noiseFloorDisp = 1;
        pane = std::make_unique<CSpectrumPane>(*app);
    }
};

TEST_F(Curve, BarsStandOnePixelRightOfTheirColumnAndPeakMarksOnIt) {
    Configure(48000, 2048);    // one column per bin
    pane->m_nbPeakLabels = 0;  // no leader line across the probes
    double* s = app->m_fft.m_specFull;
    s[100] = 300.0;
    s[101] = 150.4;  // rounds to 150
    Draw();

    EXPECT_EQ(PaneAt(151, kBaseline), kCurveRed);
    EXPECT_EQ(PaneAt(151, kBaseline - 299), kCurveRed);
    EXPECT_NE(PaneAt(151, kBaseline - 300), kCurveRed);
    EXPECT_EQ(PaneAt(152, kBaseline - 149), kCurveRed);
    EXPECT_NE(PaneAt(152, kBaseline - 150), kCurveRed);
    EXPECT_NE(PaneAt(153, kBaseline), kCurveRed);
    EXPECT_NE(PaneAt(151, kBaseline + 1), kCurveRed) << "the frequency axis stays";

    // The peak (bin 100, its left neighbour empty) is marked on its own column, x = 150.
    EXPECT_EQ(PaneAt(150, kBaseline - 299), kCurveRed);
    EXPECT_NE(PaneAt(150, kBaseline - 300), kCurveRed);
}

TEST_F(Curve, LinearAmplitudeBarsFollowTheZoomUpTo540Pixels) {
    Configure(48000, 2048);
    app->m_linearAmp = 1;
    pane->m_nbPeakLabels = 0;
    app->m_fft.m_specFull[200] = 520.0 + 80.0 * std::log10(0.2505);  // a quarter of full scale: 130.3 pixels
    struct Case {
        int zoomIndex, height;
    };
    for (const Case& c : {Case{0, 130}, Case{2, 540}, Case{1, 260}}) {
        pane->m_zoomIndex = c.zoomIndex;
        pane->m_sheetSurface = QImage();
        Draw();
        EXPECT_EQ(PaneAt(251, kBaseline - c.height + 1), kCurveRed)
            << "zoom " << pane->m_ampZoom[c.zoomIndex];
        EXPECT_NE(PaneAt(251, kBaseline - c.height), kCurveRed) << "zoom " << pane->m_ampZoom[c.zoomIndex];
    }
}

TEST_F(Curve, At1024PointsEveryDrawnColumnCarriesALevel) {
    Configure(48000, 1024);
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 300.0);
    for (int i = 0; i < 1024; ++i)
        app->m_fft.m_fftInFull[i] = noise(rng);
    app->m_fft.ComputeSpectrum(1024, app->m_fft.m_fftInFull, app->m_fft.m_specFull);
    Draw();

    const int first = pane->m_firstColumn;
    ASSERT_GT(first, 0);
    for (int c = first; c < pane->m_plotColumns; ++c) {
        const ColumnLevel& column = pane->m_column[c];
        ASSERT_GT(column.height, 0) << "column " << c;
        if (c % 2 == 1 && c + 1 < pane->m_plotColumns) {  // between two bins: their mean
            ASSERT_DOUBLE_EQ(column.value, (pane->m_column[c - 1].value + pane->m_column[c + 1].value) / 2)
                << c;
        }
    }
}

TEST_F(Curve, TheLogLayoutStitchesTheThreeSpectra) {
    Configure(48000, 8192, 1, true);
    pane->m_nbPeakLabels = kMaxPeaks;
    // Range 22000: 20..1375 Hz from the divided-by-16 ring, up to 5500 Hz from the divided-by-4 one.
    Analyse({{100.0, 10000.0}}, 2);
    Analyse({{3000.0, 10000.0}}, 1);
    Analyse({{10000.0, 10000.0}}, 0);
    Draw();
    EXPECT_EQ(pane->m_rangeHz, 22000);
    EXPECT_EQ(pane->m_minFreqHz, 20);
    ASSERT_EQ(pane->m_labelsShown, 3);
    const double perDecade = 939.0 / std::log10(22000.0 / 20.0);
    const int expected[3] = {100, 3000, 10000};
    const int spectrum[3] = {2, 1, 0};
    for (int i = 0; i < 3; ++i) {
        const SpectrumPeak& peak = pane->m_peak[i];
        EXPECT_NEAR(peak.frequency, expected[i], 1);
        EXPECT_NEAR(peak.column, std::log10(expected[i] / 20.0) * perDecade, 2.0);
        EXPECT_EQ(pane->m_candidate[peak.column].spectrum, spectrum[i]) << expected[i];
        EXPECT_NEAR(peak.level, 20.0 * std::log10(10000.0 / 32767.0), 0.05);
    }
}

// The log layout's stitch done bin by bin: each bin's column from its own log10, each level compared
// with what its column holds at that moment.
std::vector<ColumnLevel> StitchBinByBin(const double* const spectra[3], int rate, int n, int rangeHz) {
    std::vector<ColumnLevel> column(kPaneColumns);
    const double perDecade = kLogColumns / std::log10(rangeHz / 20.0);
    auto columnOf = [&](double f) { return TruncToInt(std::log10(f / 20.0) * perDecade); };
    auto outranks = [](const ColumnLevel& level, const ColumnLevel& held) {
        const bool other = held.spectrum != level.spectrum && held.value > 0.0;
        return other ? level.value > held.value : level.height > held.height;
    };
    const int r16 = rangeHz / 16;
    const struct {
        int spectrum, decimation;
        double low, high;
    } bands[3] = {{2, 16, 20.0, double(r16)}, {1, 4, double(r16), 4.0 * r16}, {0, 1, 4.0 * r16, 16.0 * r16}};
    int widest = 0;
    for (const auto& band : bands) {
        const double* s = spectra[band.spectrum];
        const double binHz = double(rate) / (double(n) * band.decimation);
        for (int k = 1; k < n / 2; ++k) {
            const double v = s[k];
            if (v <= 0.0) continue;
            const double f = k * binHz;
            if (f < band.low / 2.0) continue;
            if (f > band.high) break;
            const int x1 = columnOf(f), x2 = columnOf((k + 1) * binHz);
            widest = std::max(widest, x2);
            if (x1 >= 1 && x1 < kPaneColumns) {
                const ColumnLevel level{v, TruncToInt(v + 0.5), k, band.spectrum};
                if (outranks(level, column[x1])) column[x1] = level;
                const double next = k + 1 < n / 2 ? s[k + 1] : v;
                for (int m = 1; m < x2 - x1 && x1 + m < kPaneColumns; ++m) {
                    const double w = v + m * (next - v) / (x2 - x1);
                    const ColumnLevel between{w, TruncToInt(w + 0.5), k, band.spectrum};
                    if (outranks(between, column[x1 + m])) column[x1 + m] = between;
                }
            }
            if (widest > kLogColumns) break;
        }
    }
    return column;
}

// Random levels on a quarter-unit grid, so that equal heights and equal values are common, with some
// bins empty (zero or below) and a few not numbers.
TEST_F(Curve, TheLogStitchGivesEveryColumnTheWinnerOfTheBinByBinRule) {
    const struct {
        int rate, n;
    } geometries[] = {{48000, 8192}, {192000, 16384}, {44100, 1024}, {96000, 4096}, {48000, 16384}};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> quarter(-40, 480);
    for (const auto& g : geometries) {
        Configure(g.rate, g.n, 1, true);
        Cfft& fft = app->m_fft;
        double* spectra[3] = {fft.m_specFull, fft.m_specDiv4, fft.m_specDiv16};
        for (double* s : spectra)
            for (int k = 0; k < g.n / 2; ++k) s[k] = k % 997 == 5 ? std::nan("") : quarter(random) / 4.0;
        Draw();
        const std::vector<ColumnLevel> expected = StitchBinByBin(spectra, g.rate, g.n, pane->m_rangeHz);
        for (int c = 1; c < kLogColumns; ++c) {
            const ColumnLevel& got = pane->m_column[c];
            const bool same = (got.value == expected[c].value || (std::isnan(got.value) && std::isnan(expected[c].value))) &&
                              got.height == expected[c].height && got.bin == expected[c].bin &&
                              got.spectrum == expected[c].spectrum;
            ASSERT_TRUE(same) << g.rate << "/" << g.n << " column " << c << ": bin " << got.bin << " of "
                              << got.spectrum << ", expected bin " << expected[c].bin << " of " << expected[c].spectrum;
        }
    }
}

// From 2048 points up each linear column shows the first of its bins' highest rounded levels; levels on
// a quarter-unit grid make equal heights common, and a few bins are not numbers.
TEST_F(Curve, EveryLinearColumnShowsTheFirstOfItsStrongestBins) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> quarter(-40, 480);
    for (int n : {2048, 4096, 8192, 16384}) {
        Configure(48000, n);
        double* s = app->m_fft.m_specFull;
        for (int k = 0; k < n / 2; ++k) s[k] = k % 613 == 9 ? std::nan("") : quarter(random) / 4.0;
        Draw();
        const int perColumn = n / 2048;
        for (int c = pane->m_firstColumn; c < pane->m_plotColumns; ++c) {
            ColumnLevel expected;
            for (int k = c * perColumn; k < (c + 1) * perColumn; ++k) {
                const int g = TruncToInt(s[k] + 0.5);
                if (g > expected.height) expected = {s[k], g, k, 0};
            }
            const ColumnLevel& got = pane->m_column[c];
            ASSERT_TRUE(got.height == expected.height && got.bin == expected.bin && got.spectrum == 0 &&
                        (got.value == expected.value || (std::isnan(got.value) && std::isnan(expected.value))))
                << n << " column " << c << ": bin " << got.bin << ", expected " << expected.bin;
        }
    }
}

TEST_F(Curve, TheFloorLineIsDrawnOnlyForTheDynamicFloorWhenAskedFor) {
    Configure(48000, 2048);
    std::fill(app->m_fft.m_specFull + 2, app->m_fft.m_specFull + 1024, 240.5);  // -70 dB everywhere
    struct Case {
        int dynamic, display;
        bool line;
    };
    for (const Case& c : {Case{1, 1, true}, Case{1, 0, false}, Case{0, 1, false}}) {
        pane->m_dynNoiseFloor = c.dynamic;
        app->m_noiseFloorDisp = c.display;
        Draw();
        const int lineY = 582 - 25 - 240;
        EXPECT_EQ(PaneAt(50 + 800, lineY) == kFloorBlue, c.line) << c.dynamic << c.display;
        EXPECT_EQ(CountColour(pane->m_paneSurface, 50, lineY, 939, 1, kFloorBlue) > 900, c.line);
    }
}

TEST_F(Curve, ThePaintSequence) {
    Configure(48000, 2048);
    pane->m_nbPeakLabels = 0;
    app->m_fft.m_specFull[300] = 400.0;

    // A fresh pane shows the sheet, whatever the tick left.
    app->m_spectrumRunning = 1;
    app->m_spectrumUpdated = 1;
    ASSERT_TRUE(pane->OnPaint());
    EXPECT_TRUE(SameImage(pane->m_paneSurface, pane->m_sheetSurface));
    EXPECT_EQ(app->m_spectrumUpdated, 1);

    // A new spectrum is drawn and taken.
    ASSERT_TRUE(pane->OnPaint());
    EXPECT_EQ(app->m_spectrumUpdated, 0);
    EXPECT_EQ(PaneAt(351, kBaseline - 399), kCurveRed);

    // A paint with nothing new (the window uncovered) leaves the pane as it is.
    app->m_fft.m_specFull[300] = 0.0;
    ASSERT_TRUE(pane->OnPaint());
    EXPECT_EQ(PaneAt(351, kBaseline - 399), kCurveRed);

    // A spectrum while the display is stopped is not drawn; a requested sheet blit clears the pane.
    app->m_spectrumRunning = 0;
    app->m_spectrumUpdated = 1;
    pane->m_blitSheet = true;
    ASSERT_TRUE(pane->OnPaint());
    EXPECT_TRUE(SameImage(pane->m_paneSurface, pane->m_sheetSurface));
    EXPECT_FALSE(pane->m_blitSheet);
    EXPECT_EQ(app->m_spectrumUpdated, 1);

    // A discarded sheet is rebuilt for the new settings and shown.
    app->m_sampleRate = 44100;
    pane->m_sheetSurface = QImage();
    ASSERT_TRUE(pane->OnPaint());
    EXPECT_EQ(pane->m_plotColumns, 929);
    EXPECT_TRUE(SameImage(pane->m_paneSurface, pane->m_sheetSurface));

    pane->m_paintEnabled = false;
    EXPECT_FALSE(pane->OnPaint());
}

// Each spectrum is drawn over what the previous one left, putting back from the sheet only what that
// one drew. A second pane follows the same spectra but has its surface replaced before the second, so
// it draws over a whole copy of the sheet: the two must agree to the pixel, and the region the window
// repaints must hold every pixel that changed.
TEST_F(Curve, ASpectrumDrawnOverThePreviousOneEqualsOneDrawnOverTheSheet) {
    struct Case {
        const char* name;
        bool logLayout, linearAmp;
        int labels;
        std::initializer_list<Tone> first, second;
        unsigned noiseSeed = 0;  // not 0: a random noise band of 30..50 dB under the tones
        bool holdAndMarkers = false;  // the peak-hold trace and both markers, over the bars
    };
    const std::initializer_list<Tone> silence = {};
    const Case cases[] = {
        {"tones move", false, false, 4, {{1000.0, 20000.0}, {5000.0, 2000.0}}, {{3000.0, 8000.0}, {15000.0, 300.0}}},
        {"labels go", false, false, 0, {{1000.0, 20000.0}, {5000.0, 2000.0}}, {{1200.0, 20000.0}}},
        {"full scale to silence", false, false, 16, {{440.0, 32767.0}, {7000.0, 30000.0}}, silence},
        {"log layout", true, false, 8, {{100.0, 20000.0}, {9000.0, 5000.0}}, {{60.0, 3000.0}, {2500.0, 25000.0}}},
        {"linear amplitude", false, true, 4, {{1000.0, 30000.0}}, {{2000.0, 10000.0}, {800.0, 16000.0}}},
        {"noise band", false, false, 4, {{1000.0, 20000.0}}, {{1500.0, 20000.0}}, 7},
        {"noise band, log layout", true, false, 4, {{1000.0, 20000.0}}, {{1500.0, 20000.0}}, 8},
        {"hold and markers over a noise band", false, false, 4, {{1000.0, 20000.0}, {9000.0, 900.0}}, {{1500.0, 20000.0}}, 9, true},
    };
    auto addNoise = [this](unsigned seed) {
        if (seed == 0) return;
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> level(120.0, 200.0);
        for (double* spectrum : {app->m_fft.m_specFull, app->m_fft.m_specDiv4, app->m_fft.m_specDiv16})
            for (int k = 1; k < app->m_fftLength / 2; ++k) spectrum[k] = std::max(spectrum[k], level(rng));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigureRedraw(c.logLayout, c.linearAmp);
        auto wholeCopy = std::make_unique<CSpectrumPane>(*app);
        for (CSpectrumPane* p : {pane.get(), wholeCopy.get()}) {
            p->m_nbPeakLabels = c.labels;
            p->SetPeakHold(c.holdAndMarkers);
            ASSERT_TRUE(p->OnPaint());
        }
        Analyse(c.first);
        addNoise(c.noiseSeed);
        pane->DrawSpectrum();
        wholeCopy->DrawSpectrum();
        if (c.holdAndMarkers) {
            for (CSpectrumPane* p : {pane.get(), wholeCopy.get()})
                for (int x : {200, 600}) ASSERT_TRUE(p->PlaceMarker(QPoint(x, 300)));
        }
        const QImage before = pane->m_paneSurface.copy();
        pane->TakeChangedRegion();

        Analyse(c.second);
        addNoise(c.noiseSeed * 31);
        wholeCopy->m_paneSurface = QImage(wholeCopy->m_paneSurface.size(), QImage::Format_RGB32);
        pane->DrawSpectrum();
        wholeCopy->DrawSpectrum();
        EXPECT_TRUE(SameImage(pane->m_paneSurface, wholeCopy->m_paneSurface));

        const QRegion changed = pane->TakeChangedRegion();
        EXPECT_EQ(ChangedOutside(before, pane->m_paneSurface, changed), 0);
        EXPECT_LT(Area(changed), 1028 * 582 / 2);
    }
}

// The peak-hold trace stays on the pane from one spectrum to the next, like the bars. Over a run of
// noisy spectra, with the floor line, labels and markers drawn over it, bars that reach past it and fall
// back, a new tone that raises it and the hold switched off and on again, each spectrum must equal one
// drawn over a whole copy of the sheet, and the repainted region must hold every pixel that changed. A
// trace that did not move changes nothing on the screen: the same spectrum drawn again repaints what
// it would without the hold.
TEST_F(Curve, AHoldTraceKeptOnThePaneEqualsOneDrawnOverTheSheet) {
    struct Case {
        const char* name;
        bool logLayout, linearAmp;
    };
    for (const Case& c : {Case{"linear layout", false, false}, Case{"log layout", true, false},
                          Case{"linear amplitude", false, true}}) {
        SCOPED_TRACE(c.name);
        ConfigureRedraw(c.logLayout, c.linearAmp);
        auto wholeCopy = std::make_unique<CSpectrumPane>(*app);
        auto noHold = std::make_unique<CSpectrumPane>(*app);
        const std::vector<CSpectrumPane*> panes = {pane.get(), wholeCopy.get(), noHold.get()};
        for (CSpectrumPane* p : panes) {
            p->m_nbPeakLabels = 4;
            p->SetPeakHold(p != noHold.get());
            ASSERT_TRUE(p->OnPaint());
        }
        auto spectrum = [&](int step) {
            if (step == 4 || step == 5) Analyse({{1000.0, 20000.0}, {9000.0, 900.0}});
            else Analyse({{1000.0 + step, 20000.0}});
            std::mt19937 rng(step % 6 + 1);  // from step 6 on the same noise again: a steady hold
            const bool tall = step % 3 == 0;  // bars that reach past the held noise, then fall back
            std::uniform_real_distribution<double> level(tall ? 60.0 : 120.0, tall ? 230.0 : 190.0);
            for (double* sp : {app->m_fft.m_specFull, app->m_fft.m_specDiv4, app->m_fft.m_specDiv16})
                for (int k = 1; k < app->m_fftLength / 2; ++k) sp[k] = std::max(sp[k], level(rng));
        };
        for (int step = 0; step < 14; ++step) {
            SCOPED_TRACE(step);
            if (step == 8 || step == 10)
                for (CSpectrumPane* p : {pane.get(), wholeCopy.get()}) p->SetPeakHold(step == 10);
            spectrum(step);
            const QImage before = pane->m_paneSurface.copy();
            wholeCopy->m_paneSurface = QImage(wholeCopy->m_paneSurface.size(), QImage::Format_RGB32);
            for (CSpectrumPane* p : panes) p->DrawSpectrum();
            if (step == 2) {
                for (CSpectrumPane* p : panes)
                    for (int x : {200, 600}) ASSERT_TRUE(p->PlaceMarker(QPoint(x, 300)));
            }
            ASSERT_TRUE(SameImage(pane->m_paneSurface, wholeCopy->m_paneSurface));

            EXPECT_EQ(ChangedOutside(before, pane->m_paneSurface, pane->TakeChangedRegion()), 0);
        }

        auto repaintedArea = [&](CSpectrumPane& p) {
            spectrum(13);
            p.DrawSpectrum();
            p.TakeChangedRegion();
            p.DrawSpectrum();
            return Area(p.TakeChangedRegion());
        };
        EXPECT_EQ(repaintedArea(*pane), repaintedArea(*noHold));
    }
}

TEST_F(Curve, ThePaneRendersToAPngFile) {
    Configure(48000, 8192);
    pane->m_nbPeakLabels = 4;
    Analyse({{1000.0, 20000.0}, {5000.0, 2000.0}});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pane.png"));
    ASSERT_TRUE(pane->SavePanePng(path));
    const QImage written(path);
    ASSERT_EQ(written.size(), QSize(1028, 582));
    EXPECT_TRUE(SameImage(written.convertToFormat(QImage::Format_RGB32), pane->m_paneSurface));
    EXPECT_EQ(pane->m_labelsShown, 2);
    EXPECT_FALSE(pane->SavePanePng(dir.filePath(QStringLiteral("missing/pane.png"))));
}

}  // namespace
