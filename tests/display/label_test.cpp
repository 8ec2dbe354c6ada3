// Peak labels: placement, leader lines, box contents, texts, and a layout that would restart for ever.
#include <QRect>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "display/label_layout.h"
#include "pane_fixture.h"

namespace {

class Labels : public PaneTest {
  protected:
    void SetUp() override {
        PaneTest::SetUp();
        pane->m_paneSurface = QImage(1028, 582, QImage::Format_RGB32);
        pane->m_paneSurface.fill(kSheetBackground);
    }

    // Peaks at plot columns with bar heights (pixels), labelled.
    void Label(std::initializer_list<std::pair<int, int>> peaks, double level = -65.5) {
        int i = 0;
        for (const auto& [column, height] : peaks)
            pane->m_peak[i++] = {level, 1000 + i, column, height};
        pane->DrawPeakLabels(pane->m_paneSurface, i);
    }

    bool IsBackground(int x, int y) const { return PaneAt(x, y) == kSheetBackground; }
};

TEST_F(Labels, ASingleLabelSitsAtItsInitialPlaceWithItsLeaderToTheLowerLeftCorner) {
    pane->m_peak[0] = {-65.5, 1000, 50, 258};  // anchor (50 + 50, 582 - 25 - 258 + 1) = (100, 300)
    pane->DrawPeakLabels(pane->m_paneSurface, 1);

    EXPECT_EQ(pane->m_labelAnchor[0], QPoint(100, 300));
    EXPECT_EQ(pane->m_labelPos[0], QPoint(120, 258));
    for (const QPoint corner : {QPoint(120, 258), QPoint(172, 258), QPoint(120, 281), QPoint(172, 281)})
        EXPECT_EQ(PaneAt(corner.x(), corner.y()), kFloorBlue) << corner.x() << "," << corner.y();
    EXPECT_EQ(PaneAt(121, 259), kLabelCyan);
    EXPECT_TRUE(IsBackground(173, 270)) << "the box is 53 pixels wide";
    EXPECT_TRUE(IsBackground(130, 282)) << "and 24 high";
    // The frequency's cells down to where the level's begin.
    EXPECT_TRUE(ShowsText(pane->m_paneSurface, 122, 258, "1000Hz", TextAlign::kLeftTop, Qt::black, 10));
    EXPECT_TRUE(ShowsText(pane->m_paneSurface, 122, 268, "-65.5dB", TextAlign::kLeftTop, Qt::black));

    // The leader, antialiased, from (100, 300) to (120, 281): pixel (105, 295) lies on it, (105, 290)
    // and (110, 300) do not.
    const QColor onLine = PaneAt(105, 295);
    EXPECT_FALSE(IsBackground(105, 295));
    EXPECT_GT(onLine.blue(), onLine.red());
    EXPECT_TRUE(IsBackground(105, 290));
    EXPECT_TRUE(IsBackground(110, 300));
    EXPECT_FALSE(IsBackground(100, 300)) << "the leader starts at the anchor";
}

// Leader lines are kept per label: a line with the same ends over the same pixels is copied from the
// last drawing, anything else is drawn. Frame by frame, with the labels still, moved, and with other
// pixels under the lines, the surface must equal one drawn with nothing kept.
TEST_F(Labels, AKeptLeaderLineEqualsADrawnOne) {
    struct Frame {
        int firstHeight;
        bool disturbed;  // red and blue pixels under the first two lines
    };
    const Frame frames[] = {{200, false}, {200, false}, {200, true}, {200, false}, {230, false}, {230, false}, {230, true}};
    const long copiesBefore = pane->m_leaderCopies;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.firstHeight * 10 + f.disturbed);
        QImage base(1028, 582, QImage::Format_RGB32);
        base.fill(kSheetBackground);
        if (f.disturbed)
            for (int y = 300; y < 420; ++y) {
                base.setPixelColor(351, y, kCurveRed);
                base.setPixelColor(357 + (y % 3), y, kFloorBlue);
            }
        auto draw = [&](QImage& surface) {
            const std::pair<int, int> peaks[] = {{300, f.firstHeight}, {306, 180}, {700, 120}};
            int i = 0;
            for (const auto& [column, height] : peaks)
                pane->m_peak[i++] = {-20.0, 1000 + i, column, height};
            pane->DrawPeakLabels(surface, i);
        };
        QImage drawn = base.copy();
        {
            CSpectrumPane::LeaderMemo kept[kMaxPeaks];
            std::swap_ranges(std::begin(kept), std::end(kept), std::begin(pane->m_leaderMemo));
            draw(drawn);
            std::swap_ranges(std::begin(kept), std::end(kept), std::begin(pane->m_leaderMemo));
        }
        QImage shown = base.copy();
        draw(shown);
        EXPECT_EQ(shown, drawn);
    }
    EXPECT_GE(pane->m_leaderCopies - copiesBefore, 6);
}

TEST_F(Labels, ALabelNearTheRightEdgeStaysInsideThePane) {
    Label({{905, 200}, {920, 200}, {935, 200}});
    for (int i = 0; i < 3; ++i) {
        const QPoint place = pane->m_labelPos[i];
        EXPECT_LE(place.x(), 1028 - 54) << i;
        EXPECT_GE(place.y(), 0) << i;
        EXPECT_EQ(PaneAt(place.x() + 52, place.y()), kFloorBlue) << "the whole box is inside, label " << i;
    }
}

TEST_F(Labels, TwoOverlappingLabelsEndOneRowApartTheLeftOneHigher) {
    Label({{400, 300}, {405, 300}});
    EXPECT_EQ(pane->m_labelPos[1].y(), 202);
    EXPECT_EQ(pane->m_labelPos[0].y(), pane->m_labelPos[1].y() - 28);
}

TEST_F(Labels, APeakAtTheTopOfThePlotGivesTheTopRow) {
    Label({{300, 540}});
    EXPECT_EQ(pane->m_labelPos[0].y(), 0);
}

TEST_F(Labels, LabelsAreOrderedByColumnWhicheverPeakIsStronger) {
    pane->m_peak[0] = {-10.0, 5000, 600, 480};
    pane->m_peak[1] = {-30.0, 1000, 100, 400};
    pane->DrawPeakLabels(pane->m_paneSurface, 2);
    EXPECT_EQ(pane->m_peak[0].column, 100);
    EXPECT_EQ(pane->m_peak[1].column, 600);
    EXPECT_EQ(pane->m_labelAnchor[0].x(), 150);
}

// A slot keeps its box while its texts stay the same, also for a level that moved within its tenth of
// a decibel; a new frequency, a level of another text (even one of another sign only) or the other
// amplitude scale gives it a box made anew.
TEST_F(Labels, ASlotsBoxFollowsItsPeaksFrequencyLevelAndScale) {
    struct Step {
        int frequency;
        double level;
        bool linear;
        const char* frequencyText;
        const char* levelText;
        bool madeAgain;  // the box's image is made anew
    };
    const Step steps[] = {{1000, -20.0, false, "1000Hz", "-20.0dB", true},  {1000, -20.0, false, "1000Hz", "-20.0dB", false},
                          {1000, -30.0, false, "1000Hz", "-30.0dB", true},  {1001, -30.0, false, "1001Hz", "-30.0dB", true},
                          {1001, -30.04, false, "1001Hz", "-30.0dB", false}, {1001, -30.06, false, "1001Hz", "-30.1dB", true},
                          {1001, -0.0, false, "1001Hz", "-0.0dB", true},    {1001, 0.0, false, "1001Hz", "0.0dB", true},
                          {1001, 0.0, true, "1001Hz", "1.000", true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.frequencyText) + " " + step.levelText);
        app->m_linearAmp = step.linear ? 1 : 0;
        pane->m_paneSurface.fill(kSheetBackground);
        pane->m_peak[0] = {step.level, step.frequency, 50, 258};
        const long made = pane->m_labelsRendered;
        pane->DrawPeakLabels(pane->m_paneSurface, 1);
        EXPECT_EQ(pane->m_labelsRendered - made, step.madeAgain ? 1 : 0);
        const QPoint at = pane->m_labelPos[0];
        EXPECT_TRUE(ShowsText(pane->m_paneSurface, at.x() + 2, at.y(), step.frequencyText, TextAlign::kLeftTop, Qt::black, 10));
        EXPECT_TRUE(ShowsText(pane->m_paneSurface, at.x() + 2, at.y() + 10, step.levelText, TextAlign::kLeftTop, Qt::black));
    }
}

TEST_F(Labels, LevelTexts) {
    struct Case {
        double level;
        bool linear;
        const char* text;
    };
    for (const Case& c :
         {Case{-20.04, false, "-20.0dB"}, Case{0.0, false, "0.0dB"}, Case{-99.96, false, "-100.0dB"},
          Case{-100.0, false, "-100dB"}, Case{-100.5, false, "-101dB"}, Case{-117.4, false, "-117dB"},
          Case{-6.0206, true, "0.500"}, Case{-40.0, true, "0.010"}, Case{0.0, true, "1.000"}}) {
        char text[32];
        PeakLevelText(c.level, c.linear, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.level;
    }
}

// In the linear amplitude scale the anchor is the top of the mark as drawn, which stops at 540 pixels.
TEST_F(Labels, LinearAmplitudeAnchorsFollowTheZoomUpToTheTallestMark) {
    app->m_linearAmp = 1;
    struct Case {
        int zoomIndex, anchorY;
    };
    const double level = 20.0 * std::log10(0.501);  // 260.5 pixels at zoom x1
    for (const Case& c :
         {Case{0, 582 - 25 - 260 + 1}, Case{1, 582 - 25 - 521 + 1}, Case{2, 582 - 25 - 540 + 1}}) {
        pane->m_zoomIndex = c.zoomIndex;
        pane->m_peak[0] = {level, 1000, 300, 496};
        pane->DrawPeakLabels(pane->m_paneSurface, 1);
        EXPECT_EQ(pane->m_labelAnchor[0].y(), c.anchorY) << "zoom " << pane->m_ampZoom[c.zoomIndex];
        EXPECT_GE(pane->m_labelPos[0].y(), 0);
    }
}

// Tall peaks crowded at the right edge: the label pushed off the top is sent right, back left of the
// first label by the edge rule, and off the top again by the same mark, without end. The layout stops
// after its restarts with every box inside the pane.
TEST_F(Labels, ALayoutThatWouldRestartForEverEndsInsideThePane) {
    const std::pair<int, int> crowd[][6] = {
        {{850, 522}, {850, 536}, {850, 536}, {854, 481}, {876, 482}},
        {{900, 536}, {903, 497}, {909, 540}, {918, 521}, {929, 536}, {938, 486}},
    };
    const int counts[] = {5, 6};
    for (int set = 0; set < 2; ++set) {
        int n = 0;
        for (int i = 0; i < counts[set]; ++i)
            pane->m_peak[n++] = {-3.0, 15000 + i, crowd[set][i].first, crowd[set][i].second};
        pane->DrawPeakLabels(pane->m_paneSurface, n);
        EXPECT_EQ(pane->m_labelRestarts, kMaxLabelRestarts) << "set " << set;
        for (int i = 0; i < n; ++i) {
            EXPECT_GE(pane->m_labelPos[i].y(), 0) << "set " << set << " label " << i;
            EXPECT_LE(pane->m_labelPos[i].x(), 1028 - 54) << "set " << set << " label " << i;
            EXPECT_GE(pane->m_labelPos[i].x(), 0) << "set " << set << " label " << i;
        }
    }
}

// A label both far from its peak and on a zoom button: every free place near its peak has a longer
// leader than the one it has (the pane left of the button is taken), yet it must leave the button.
TEST(SeparateLabels, ALabelFarFromItsPeakAndOnAKeepOutLeavesTheKeepOut) {
    const QSize pane(1028, 582);
    const QRect keepOut[] = {QRect(0, 0, 305, 582), QRect(305, 170, 65, 40)};
    const QRect mark[] = {QRect(100, 200, 1, 4)};
    QPoint place[] = {QPoint(306, 177)};
    ASSERT_GT(place[0].x() - mark[0].x(), pane.width() / 5) << "the label must start far from its peak";
    EXPECT_EQ(SeparateLabels(1, place, keepOut, 2, mark, 1, pane), 1);
    const QRect box(place[0], QSize(kLabelWidth, kLabelHeight));
    for (const QRect& r : keepOut)
        EXPECT_FALSE(box.intersects(r)) << "label at " << place[0].x() << "," << place[0].y();
}

// Drawn spectra whose labels the rows alone do not keep apart. Every box must lie in the pane clear of
// every other box and of the zoom buttons.
class LabelsOnSpectra : public PaneTest {
  protected:
    // A sawtooth's first harmonics (amplitude 1/h) in each ring of the log layout, up to 0.45 of the
    // ring's rate.
    void Sawtooth(double fundamental, int harmonics) {
        for (int spectrum = 0; spectrum < 3; ++spectrum) {
            const double rate = app->m_sampleRate / (spectrum == 0 ? 1.0 : spectrum == 1 ? 4.0 : 16.0);
            std::vector<Tone> tones;
            for (int h = 1; h <= harmonics && h * fundamental < 0.45 * rate; ++h)
                tones.push_back({h * fundamental, 16000.0 / h});
            Analyse(tones, spectrum);
        }
    }

    std::string Overlap() const {
        const QRect pane(0, 0, this->pane->m_paneWidth, this->pane->m_paneHeight);
        auto box = [&](int i) { return QRect(this->pane->m_labelPos[i], QSize(kLabelWidth, kLabelHeight)); };
        for (int i = 0; i < this->pane->m_labelsShown; ++i) {
            if (!pane.contains(box(i))) return "label " + std::to_string(i) + " leaves the pane";
            for (int j = 0; j < i; ++j)
                if (box(i).intersects(box(j)))
                    return "labels " + std::to_string(j) + " and " + std::to_string(i);
            if (app->m_linearAmp)
                for (const PaneRect& r : this->pane->m_zoomRect)
                    if (box(i).intersects(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)))
                        return "label " + std::to_string(i) + " on a zoom button";
        }
        return {};
    }
};

// Sawtooth fundamentals from 50 Hz to 5 kHz: the crowded harmonics at the right end of the log axis
// send labels to the same places (a 1900 Hz sawtooth put its 17100 and 20900 Hz boxes on one spot).
TEST_F(LabelsOnSpectra, NoTwoLabelsOfAHarmonicSeriesInTheLogLayoutOverlap) {
    Configure(48000, 8192, 1, true);
    pane->m_nbPeakLabels = kMaxPeakLabels;
    int moved = 0;
    for (int step = 0; step < 72; ++step) {
        const double fundamental = 50.0 * std::pow(100.0, step / 71.0);
        Sawtooth(fundamental, 24);
        Draw();
        ASSERT_GE(pane->m_labelsShown, 4) << fundamental;
        EXPECT_EQ(Overlap(), "") << "fundamental " << fundamental;
        moved += pane->m_labelsMoved;
    }
    EXPECT_GT(moved, 0) << "the series should include layouts the rows leave overlapping";
}

// The right-edge rule sends a label left of the first one, which can be far from its own peak (a 1453 Hz
// sawtooth at 48 kHz put its 11627 Hz label 400 pixels left of its mark). No leader may span more than
// a fifth of the sheet's width, in both ranges.
TEST_F(LabelsOnSpectra, NoLabelSitsFarFromItsPeak) {
    for (const int rate : {48000, 192000}) {
        Configure(rate, 8192, 1, true);
        pane->m_nbPeakLabels = kMaxPeakLabels;
        for (int step = 0; step < 48; ++step) {
            const double fundamental = 20.0 * std::pow(250.0, step / 47.0);
            Sawtooth(fundamental, 40);
            Draw();
            ASSERT_GE(pane->m_labelsShown, 4) << fundamental;
            EXPECT_EQ(Overlap(), "") << "fundamental " << fundamental;
            for (int i = 0; i < pane->m_labelsShown; ++i)
                EXPECT_LE(std::abs(pane->m_labelPos[i].x() - pane->m_labelAnchor[i].x()),
                          pane->m_paneWidth / 5)
                    << rate << " Hz, fundamental " << fundamental << ", label " << i;
        }
    }
}

// In the linear amplitude scale the tallest marks reach the zoom buttons at the top left.
TEST_F(LabelsOnSpectra, NoLabelCoversTheZoomButtons) {
    Configure(48000, 8192);
    app->m_linearAmp = 1;
    pane->m_nbPeakLabels = kMaxPeakLabels;
    for (int zoom = 0; zoom < kZoomSteps; ++zoom) {
        pane->m_zoomIndex = zoom;
        pane->m_sheetSurface = QImage();
        for (const double frequency : {700.0, 1500.0, 2000.0, 3500.0, 5000.0}) {
            Analyse({{frequency, 16383.5}, {frequency * 1.6, 3000.0}});
            Draw();
            ASSERT_GE(pane->m_labelsShown, 1) << frequency;
            EXPECT_EQ(Overlap(), "") << "zoom x" << pane->m_ampZoom[zoom] << " at " << frequency << " Hz";
        }
    }
}

// At x50 every mark of a sawtooth's harmonics reaches the top: sixteen labels crowd the top rows, over
// the buttons of the log layout (at its own axis, one pixel below the pane's top).
TEST_F(LabelsOnSpectra, NoLabelCoversTheZoomButtonsOfTheLogLayoutAtFifty) {
    Configure(48000, 8192, 1, true);
    app->m_linearAmp = 1;
    pane->m_zoomIndex = kZoomSteps - 1;
    ASSERT_EQ(pane->m_ampZoom[pane->m_zoomIndex], 50);
    pane->m_nbPeakLabels = kMaxPeakLabels;
    for (int step = 0; step < 24; ++step) {
        const double fundamental = 20.0 * std::pow(100.0, step / 23.0);
        Sawtooth(fundamental, 24);
        Draw();
        ASSERT_GE(pane->m_labelsShown, 4) << fundamental;
        EXPECT_EQ(Overlap(), "") << "fundamental " << fundamental;
    }
}

}  // namespace
