// The sheet: axes, ticks, labels and grid probed on the image, for the linear and logarithmic layouts.
#include <QFontMetrics>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "pane_fixture.h"

namespace {

// Builds the sheet and probes single pixels, text and colour counts on its image. The fixture
// tests set any pane or app options first, then configure and build in one step, and compare the
// image with positions worked out here from the axis formulas. Two tests need no sheet: one checks
// the font cell on which the text positions rest, the other the wording of frequency labels. Where
// a line must end, a probe on its last pixel is often paired with one just past it, so that a line
// one pixel too long or too short fails.
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kMajorGrid(235, 215, 190);
const QColor kFrameGrey(128, 128, 128);
constexpr int kH = 582;
// Row 557. In the decibel scale a level stands 4 pixels per dB above it, counted from -130 dB: -80
// dB is 50 * 4 = 200 pixels up and 0 dB is 520.
constexpr int kBase = kH - 25;  // the frequency axis

class Sheet : public PaneTest {
  protected:
    // The sheet is drawn inside this call, so the amplitude scale and the zoom must be set before
    // it. A failed ASSERT here leaves only this helper, and the calling test goes on.
    void Build(int rate, int n, int downSampling = 1, bool logLayout = false) {
        Configure(rate, n, downSampling, logLayout);
        ASSERT_EQ(pane->BuildSheet(), 1);
    }
    bool Shows(int x, int y, const char* text, TextAlign align) const {
        return ShowsText(pane->m_sheetSurface, x, y, text, align);
    }
    // The x of an undecimated frequency on the linear layout's axis.
    static int LinearX(double f, int rate) {
        // Half the sample rate spans 1024 columns from x = 50: 1000 Hz at 44100 gives 46.4, cut to
        // 46, so x = 96.
        return 50 + static_cast<int>(std::floor(f * 1024.0 / (rate / 2.0)));
    }
    // Valid for a range of 20000 Hz only, where 939 columns cover the three decades from 20 Hz,
    // 313 each. 200 Hz lands on 313 + 52 = 365 and 400 Hz on 407 + 52 = 459.
    static int LogX(double f) { return static_cast<int>(std::log10(f / 20.0) * 313.0 + 0.5) + 52; }
};

TEST(SheetFont, CourierNewHasASevenByFourteenCell) {
    // Qt needs an application object before fonts can be measured, and this test has no fixture to
    // provide one.
    EnsureGuiApplication();
    const QFontMetrics metrics(SharedDrawingObjects().m_hFont);
    EXPECT_EQ(metrics.height(), kFontCellHeight);
    EXPECT_EQ(metrics.ascent(), 10);
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("0123456789")), 10 * kFontCellWidth);
}

TEST_F(Sheet, LinearLayoutAt44100Hz) {
    Build(44100, 4096);
    EXPECT_EQ(pane->m_rangeHz, 20000);
    // 75 Hz lies 3.48 columns in, rounded to 3, which puts the amplitude axis at 50 + 3 = 53, the
    // x probed below.
    EXPECT_EQ(pane->m_minFreqHz, 75);
    EXPECT_DOUBLE_EQ(pane->m_colsPerHz, 1024.0 / 22050.0);
    // 20000 Hz lies at 20000 * 1024 / 22050 = 928.8 columns, held as 929.
    EXPECT_EQ(pane->m_plotColumns, 929);
    EXPECT_EQ(SheetAt(0, 0), kFrameGrey);
    EXPECT_EQ(SheetAt(1027, 581), kFrameGrey);
    EXPECT_EQ(SheetAt(1, 1), kSheetBackground);

    // Amplitude axis at x = 53 from 5 pixels below the baseline up to 538 above it, with its arrowhead.
    EXPECT_EQ(SheetAt(53, kBase + 5), kBlack);
    EXPECT_NE(SheetAt(53, kBase + 6), kBlack);
    EXPECT_EQ(SheetAt(53, kBase - 537), kBlack);
    EXPECT_NE(SheetAt(53, kBase - 538), kBlack);
    // The arrowhead narrows by one column every two pixels: its side ends 533 above the baseline
    // at x = 51, 535 at x = 52 and 537 at the axis itself.
    EXPECT_EQ(SheetAt(51, kBase - 533), kBlack);
    EXPECT_NE(SheetAt(51, kBase - 534), kBlack);
    EXPECT_EQ(SheetAt(52, kBase - 535), kBlack);
    EXPECT_NE(SheetAt(52, kBase - 536), kBlack);

    // Frequency axis from the amplitude axis to x = 999, arrowhead from x = 994.
    EXPECT_EQ(SheetAt(54, kBase), kBlack);
    EXPECT_EQ(SheetAt(999, kBase), kBlack);
    EXPECT_NE(SheetAt(1000, kBase), kBlack);
    // The same slope lying on its side: the axis row ends at x = 999, the row next to it at 997
    // and the second at 995.
    EXPECT_EQ(SheetAt(997, kBase - 1), kBlack);
    EXPECT_NE(SheetAt(998, kBase - 1), kBlack);
    EXPECT_EQ(SheetAt(995, kBase + 2), kBlack);
    EXPECT_NE(SheetAt(996, kBase + 2), kBlack);

    // Labelled ticks every kilohertz from 1KHz to 20KHz; the one at 0 Hz lies left of the axis.
    for (int khz = 1; khz <= 20; ++khz) {
        const int x = LinearX(khz * 1000.0, 44100);
        EXPECT_EQ(SheetAt(x, kBase + 5), kBlack) << khz;
        char text[16];
        std::snprintf(text, sizeof text, "%dKHz", khz);
        EXPECT_TRUE(Shows(x + 2, kH - 18, text, TextAlign::kCentreTop)) << text;
    }
    EXPECT_NE(SheetAt(50, kBase + 5), kBlack);
    // 200 Hz falls on x = 59. A minor tick reaches 2 pixels below the axis, a labelled one 5.
    EXPECT_EQ(SheetAt(LinearX(200, 44100), kBase + 2), kBlack) << "minor tick";
    EXPECT_NE(SheetAt(LinearX(200, 44100), kBase + 3), kBlack);
    EXPECT_TRUE(Shows(53, kBase + 7, "75Hz", TextAlign::kCentreTop));

    // dB labels right-aligned 7 pixels left of the axis; grid: white every 2 dB, major every 10 dB.
    EXPECT_TRUE(Shows(46, kBase + 3, "-130dB", TextAlign::kRightBaseline));
    EXPECT_TRUE(Shows(46, kBase - 200 + 3, "-80dB", TextAlign::kRightBaseline));
    EXPECT_TRUE(Shows(46, kBase - 520 + 3, "0dB", TextAlign::kRightBaseline));
    EXPECT_EQ(SheetAt(54, kBase - 8), kWhite);
    EXPECT_EQ(SheetAt(54, kBase - 40), kMajorGrid);
    // The horizontal lines run through x = 981, the 929 plot columns to the right of the axis.
    EXPECT_EQ(SheetAt(929 + 52, kBase - 40), kMajorGrid);
    EXPECT_EQ(SheetAt(929 + 53, kBase - 40), kSheetBackground);
    EXPECT_EQ(SheetAt(LinearX(1000, 44100), kBase - 100), kMajorGrid) << "every fifth vertical line";
    // Vertical lines stand every 200 Hz, so 800 Hz is the fourth and white, while 1000 Hz is the
    // fifth and major.
    EXPECT_EQ(SheetAt(LinearX(800, 44100), kBase - 100), kWhite);
    EXPECT_EQ(SheetAt(LinearX(800, 44100), kBase - 519), kWhite);
    EXPECT_EQ(SheetAt(LinearX(800, 44100), kBase - 520), kMajorGrid) << "the 0 dB line crosses over it";
    EXPECT_EQ(SheetAt(LinearX(800, 44100), kBase - 521), kSheetBackground);
}

TEST_F(Sheet, DecimatedRangesLabelTheDecimatedFrequencies) {
    Build(44100, 8192, 8);
    EXPECT_EQ(pane->m_rangeHz, 2500);
    struct Case {
        double undecimated;
        const char* text;
    };
    // Positions come from the undecimated frequency and texts from that divided by 8: the tick at
    // 20000 Hz reads 2500 Hz, "2.5K".
    for (const Case& c : {Case{1000, "125Hz"}, Case{2000, "250Hz"}, Case{8000, "1KHz"}, Case{20000, "2.5K"}})
        EXPECT_TRUE(Shows(LinearX(c.undecimated, 44100) + 2, kH - 18, c.text, TextAlign::kCentreTop))
            << c.text;
}

TEST_F(Sheet, At1024PointsTheLowestFrequencyLabelMovesLeft) {
    Build(44100, 1024);
    EXPECT_EQ(pane->m_minFreqHz, 250);
    // 250 Hz is 11.6 columns in, rounded to 12, so the axis stands at x = 62.
    const int axis = static_cast<int>(250 * 1024.0 / 22050.0 + 0.5) + 50;
    EXPECT_EQ(SheetAt(axis, kBase - 100), kBlack);
    EXPECT_TRUE(Shows(axis - 8, kBase + 7, "250Hz", TextAlign::kCentreTop));
}

TEST(FreqLabel, TextRule) {
    struct Case {
        double f;
        const char* text;
    };
    // Whole kilohertz end in "KHz" and broken ones in a bare "K" without trailing zeros. Below
    // 1000 Hz the fraction is cut, not rounded: 999.9 must not become 1000.
    for (const Case& c : {Case{1500, "1.5K"}, Case{1250, "1.25K"}, Case{2000, "2KHz"}, Case{999, "999Hz"},
                          Case{999.9, "999Hz"}, Case{187.5, "187Hz"}, Case{20000, "20KHz"},
                          Case{88000, "88KHz"}, Case{2750, "2.75K"}}) {
        char text[32];
        FreqLabelText(c.f, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.f;
    }
}

TEST_F(Sheet, LogLayoutHasDecadeLinesAndSubDecadeLabels) {
    Build(44100, 8192, 1, true);
    EXPECT_EQ(pane->m_rangeHz, 20000);
    EXPECT_EQ(pane->m_plotColumns, 939);
    // 20 Hz has a logarithm of 0 in LogX, so the axis always falls on x = 52 in this layout.
    EXPECT_EQ(SheetAt(52, kBase - 540), kBlack) << "the axis stands 3 pixels taller";
    EXPECT_NE(SheetAt(52, kBase - 541), kBlack);

    for (int decade : {200, 2000, 20000})
        EXPECT_EQ(SheetAt(LogX(decade), kBase - 100), kMajorGrid) << decade;
    EXPECT_EQ(SheetAt(LogX(400), kBase - 100), kWhite);
    EXPECT_EQ(SheetAt(52, kBase - 100), kBlack) << "20 Hz is the axis itself";

    struct Case {
        int f, nudge;
        const char* text;
    };
    // 100 and 1000 Hz are five times a decade start, and their labels sit 3 pixels right of their
    // line to keep clear of the one before.
    for (const Case& c :
         {Case{20, 0, "20Hz"}, Case{40, 0, "40Hz"}, Case{100, 3, "100Hz"}, Case{200, 0, "200Hz"},
          Case{400, 0, "400Hz"}, Case{1000, 3, "1KHz"}, Case{2000, 0, "2KHz"}, Case{20000, 0, "20KHz"}})
        EXPECT_TRUE(Shows(LogX(c.f) + c.nudge + 2, kH - 18, c.text, TextAlign::kCentreTop)) << c.text;
}

// In the log layout the labels of 2..5 times a decade crowd towards its top: only those that keep a
// character's width from their neighbours are drawn, the decades always. Every blue pixel of the label
// row belongs to one of the labels shown whole, and the labels shown keep their gaps.
TEST_F(Sheet, LogAxisLabelsThatWouldTouchAreLeftOut) {
    struct Range {
        int rate;
        // Not a full list: 60Hz, for one, is in neither, and is checked only for its gaps and its
        // ink.
        std::vector<const char*> shown, left;  // some labels drawn, some left out
    };
    const Range ranges[] = {
        {48000,
         {"20Hz", "40Hz", "100Hz", "200Hz", "400Hz", "1KHz", "2KHz", "4KHz", "20KHz"},
         {"80Hz", "800Hz", "8KHz"}},
        {192000, {"20Hz", "40Hz", "200Hz", "2KHz", "20KHz", "40KHz"}, {"80Hz", "800Hz", "8KHz"}},
    };
    // Indexed by the multiple of the decade start, entry 0 being unused: labels of 3 and 4 times
    // move left by 1 and 2 pixels, those of 5 times move right by 3.
    static const int kNudge[6] = {0, 0, 0, -1, -2, 3};
    for (const Range& range : ranges) {
        SCOPED_TRACE(range.rate);
        Build(range.rate, 8192, 1, true);
        // A wider range squeezes more decades into the same columns, so fewer labels fit at 192000
        // Hz than at 48000.
        const double perDecade = kLogColumns / std::log10(pane->m_rangeHz / 20.0);
        struct Shown {
            std::string text;
            int left, right;
        };
        std::vector<Shown> shown;
        for (int decade = 20; decade <= pane->m_rangeHz && decade <= 20000; decade *= 10)
            for (int m = 1; m <= 5 && m * decade <= pane->m_rangeHz; ++m) {
                const int x =
                    static_cast<int>(std::log10(m * decade / 20.0) * perDecade + 0.5) + 52 + kNudge[m];
                char text[32];
                FreqLabelText(m * decade, text, sizeof text);
                const int width = static_cast<int>(std::strlen(text)) * kFontCellWidth;
                const bool drawn = Shows(x + 2, kH - 18, text, TextAlign::kCentreTop);
                if (m == 1) {
                    EXPECT_TRUE(drawn) << "the decade " << text;
                }
                // The span is half-open, and an odd width has its extra pixel on the right:
                // "200Hz" is 35 wide and runs from 17 pixels left of the centre to 18 right of it.
                if (drawn) shown.push_back({text, x + 2 - width / 2, x + 2 - width / 2 + width});
            }
        // Labels were gathered in rising frequency, so neighbours in the list are neighbours on
        // the axis.
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_GE(shown[i].left - shown[i - 1].right, kFontCellWidth)
                << shown[i - 1].text << " " << shown[i].text;
        auto isShown = [&](const char* text) {
            return std::any_of(shown.begin(), shown.end(), [&](const Shown& s) { return s.text == text; });
        };
        for (const char* text : range.shown)
            EXPECT_TRUE(isShown(text)) << text;
        for (const char* text : range.left)
            EXPECT_FALSE(isShown(text)) << text;
        // A label drawn in part or overdrawn by another fails Shows and is missing from the list,
        // but its ink is still found here.
        for (int x = 0; x < pane->m_paneWidth; ++x) {
            if (CountColour(pane->m_sheetSurface, x, kH - 18, 1, kFontCellHeight, kTextBlue) == 0) continue;
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                                    [x](const Shown& s) { return s.left <= x && x < s.right; }))
                << "ink outside the labels shown at x = " << x;
        }
    }
}

TEST_F(Sheet, LinearAmplitudeWithZoomFiveTopsAtATwentiethOfFullScale) {
    app->m_linearAmp = 1;
    pane->m_zoomIndex = 2;
    Build(48000, 8192);
    // 2.13 columns, rounded to 2, so x = 52.
    const int axis = static_cast<int>(50 * 1024.0 / 24000.0 + 0.5) + 50;  // 50 Hz at 8192 points
    EXPECT_TRUE(Shows(axis - 7, kBase - 520 + 3, "0.200", TextAlign::kRightBaseline));
    EXPECT_TRUE(Shows(axis - 7, kBase - 260 + 3, "0.100", TextAlign::kRightBaseline));
    EXPECT_TRUE(Shows(axis - 7, kBase + 3, "0.000", TextAlign::kRightBaseline));
    EXPECT_EQ(SheetAt(axis + 1, kBase - 52), kMajorGrid);
    EXPECT_EQ(SheetAt(axis + 1, kBase - 10), kWhite);

    // Zoom buttons of 25 x 13 pixels, 29 apart, at the top; the chosen one drawn pressed.
    for (int i = 0; i < kZoomSteps; ++i) {
        const PaneRect& r = pane->m_zoomRect[i];
        EXPECT_EQ(r.left, axis - 11 + 29 * i);
        EXPECT_EQ(r.top, 4);
        EXPECT_EQ(r.right - r.left, 25);
        EXPECT_EQ(r.bottom - r.top, 13);
        // Pressing swaps the edge colours, grey at the top and white at the bottom and right, and
        // moves the caption one pixel right.
        const bool pressed = i == 2;
        EXPECT_EQ(SheetAt(r.left + 1, r.top), pressed ? kFrameGrey : kWhite) << "top edge of button " << i;
        EXPECT_EQ(SheetAt(r.left + 1, r.top + 12), pressed ? kWhite : kFrameGrey)
            << "bottom edge of button " << i;
        EXPECT_EQ(SheetAt(r.left + 24, r.top + 6), pressed ? kWhite : kFrameGrey)
            << "right edge of button " << i;
        char text[8];
        std::snprintf(text, sizeof text, "x%d", pane->m_ampZoom[i]);
        EXPECT_TRUE(ShowsText(pane->m_zoomButton[i], pressed ? 14 : 13, -1, text, TextAlign::kCentreTop))
            << text;
    }
}

TEST_F(Sheet, AnUnlistedRateGetsNoFrequencyGrid) {
    Build(32000, 8192);
    EXPECT_EQ(pane->m_plotColumns, 929);
    EXPECT_EQ(CountColour(pane->m_sheetSurface, 100, kBase + 1, 900, 25, kTextBlue), 0)
        << "no frequency labels";
    // Four pixels up is 1 dB, halfway between the baseline and the first horizontal line at 2 dB,
    // so only a vertical line could colour this row.
    for (int x = 60; x < 979; ++x)
        ASSERT_EQ(SheetAt(x, kBase - 4), kSheetBackground) << "a vertical line at x = " << x;
    EXPECT_EQ(SheetAt(60, kBase - 8), kWhite) << "the amplitude grid is still there";
}

}  // namespace
