// The analyser window's layout: the fixed sheet, the left column's order and spacing, whatever the
// dialog font; the top row kept clear of the Help Mode button.
#include <gtest/gtest.h>

#include <QFont>

#include "res/control_ids.h"
#include "res/dialog_template.h"
#include "ui/dialog_units.h"
#include "ui/main_layout.h"
#include "window_fixture.h"

namespace {

int Bottom(const QRect& r) {
    return r.top() + r.height();
}

// The template placed with the given base units, as the builder places it (labels and lists sized
// plausibly for a font of that size).
MainLayoutInput PlacedTemplate(DialogBaseUnits units, bool noiseFloorDisp) {
    MainLayoutInput in;
    in.noiseFloorDisp = noiseFloorDisp;
    for (const DialogControl& c : MainDialogTemplate().controls) {
        if (c.id == -1) continue;
        QRect r = DialogUnitsToPixels(units, c.x, c.y, c.w, c.h);
        if (c.kind == ControlKind::kLabel) r.setSize(QSize(8 * units.x, units.y + 2));
        if (c.kind == ControlKind::kDropDownList || c.kind == ControlKind::kComboBox)
            r.setHeight(units.y + 9);
        in.placed[c.id] = r;
    }
    return in;
}

TEST(MainLayout, SheetIsFixedAndTheLeftColumnFollowsTheFont) {
    const DialogBaseUnits fonts[] = {{6, 13}, {7, 13}, {8, 16}, {10, 20}};
    const int frames[][2] = {{0, 0}, {8, 30}};
    for (const DialogBaseUnits& u : fonts) {
        for (const auto& frame : frames) {
            SCOPED_TRACE(testing::Message() << "units " << u.x << "x" << u.y << " frame " << frame[0]);
            MainLayoutInput in = PlacedTemplate(u, false);
            in.frameWidth = frame[0];
            in.captionHeight = frame[1];
            const MainLayout out = ComputeMainLayout(in);
            const int bw = in.placed[kIdOpenInputWavFile].width(),
                      bh = in.placed[kIdOpenInputWavFile].height();
            EXPECT_EQ(out.moved.at(kIdSheet), QRect(bw + 22, bh + 33, 1028, 582));
            EXPECT_EQ(out.moved.at(kIdSpectrumGroup), QRect(bw + 16, bh + 18, 1041, 605));
            EXPECT_EQ(out.windowWidth, bw + 1028 + frame[0] + 34);
            EXPECT_EQ(out.clientSize.width(), bw + 1062);
            EXPECT_EQ(out.windowHeight, out.clientSize.height() + frame[0] + frame[1]);
            if (u.y <= 13) {
                EXPECT_EQ(out.clientSize.height(), 582 + 71);  // the usual fonts: as designed
            }

            // The column in its order, each control below the one before, all on one left edge, and
            // Quit inside the client area.
            const int column[] = {
                kIdOpenAudioInput, kIdOpenInputWavFile, kIdPlay,          kIdStartSpectrum, kIdChannelList,
                kIdRangeList,      kIdHighPassList,     kIdFftLengthList, kIdWindowList,    kIdPeakLabelsList,
                kIdRecord,         kIdGenerator,        kIdScope,         kIdQuit};
            const int x0 = in.placed[kIdOpenAudioInput].left();
            for (size_t i = 1; i < std::size(column); ++i) {
                EXPECT_GT(out.moved.at(column[i]).top(), Bottom(out.moved.at(column[i - 1])) - 1)
                    << column[i];
                EXPECT_EQ(out.moved.at(column[i]).left(), x0);
            }
            EXPECT_LE(Bottom(out.moved.at(kIdQuit)), out.clientSize.height());
            EXPECT_EQ(out.moved.at(kIdHelpMode).right() + 1, bw + 1050);

            // Even steps within a group: the first seven bottoms are B + round(i * s).
            const int b = Bottom(in.placed[kIdOpenAudioInput]);
            const double s = (Bottom(in.placed[kIdHighPassList]) - b) / 6.3;
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(Bottom(out.moved.at(column[i])), b + RoundPixel(i * s));
            EXPECT_EQ(Bottom(out.moved.at(kIdFftLengthList)), b + RoundPixel(0.5 * s) + RoundPixel(7 * s));

            // Labels just over their lists; the boxes under the peak-label list.
            EXPECT_EQ(Bottom(out.moved.at(kIdWindowLabel)), out.moved.at(kIdWindowList).top() - 2);
            EXPECT_EQ(out.moved.at(kIdWindowLabel).left(), x0 + 3);
            EXPECT_EQ(out.moved.at(kIdLinearAmp).top(), Bottom(out.moved.at(kIdPeakLabelsList)) + 8);
            EXPECT_EQ(out.moved.at(kIdLogFreqScale).top(), Bottom(out.moved.at(kIdLinearAmp)) + 8);
            EXPECT_EQ(out.moved.at(kIdDynNoiseFloor).topLeft(), out.moved.at(kIdLinearAmp).topLeft());
            EXPECT_EQ(out.moved.at(kIdBessel).top(), Bottom(out.moved.at(kIdHighPassList)) + 8);
        }
    }
}

TEST(MainLayout, TopRowKeepsItsPlacesWhenItFitsAndIsNarrowedWhenItDoesNot) {
    std::vector<TopRowItem> fits = {{QRect(170, 2, 90, 14), true}, {QRect(170, 18, 180, 21), false}};
    FitTopRow(fits, 1000);
    EXPECT_EQ(fits[1].rect, QRect(170, 18, 180, 21));

    std::vector<TopRowItem> wide = {{QRect(200, 2, 120, 14), true},
                                    {QRect(198, 21, 208, 24), false},
                                    {QRect(980, 2, 120, 14), true},
                                    {QRect(975, 21, 208, 24), false}};
    FitTopRow(wide, 1042);
    EXPECT_EQ(wide[3].rect.left() + wide[3].rect.width(), 1042);
    EXPECT_EQ(wide[0].rect.width(), 120);  // a label keeps its width
    EXPECT_LT(wide[1].rect.left() + wide[1].rect.width(), wide[3].rect.left());
}

TEST_F(WindowTest, TheWindowLaysItselfOutRoundTheSheet) {
    Open();
    const QRect sheet = dlg->Control(kIdSheet)->geometry();
    EXPECT_EQ(sheet.size(), QSize(1028, 582));
    EXPECT_EQ(sheet.topLeft(), QPoint(dlg->m_buttonWidth + 22, dlg->m_buttonHeight + 33));
    EXPECT_EQ(dlg->m_buttonWidth, dlg->Control(kIdOpenInputWavFile)->width());
    EXPECT_TRUE(dlg->rect().contains(dlg->Control(kIdQuit)->geometry()));
    EXPECT_FALSE(dlg->Control(kIdDummy)->isVisible());
    // The format list ends left of the Help Mode button whatever the font's width.
    const QRect help = dlg->Control(kIdHelpMode)->geometry();
    EXPECT_LT(dlg->Control(kIdOutputFormat)->geometry().right(), help.left());
    EXPECT_EQ(help.right() + 1, dlg->m_buttonWidth + 1050);
    EXPECT_EQ(dlg->m_sheetFrameWidth, 1040);
    EXPECT_EQ(dlg->m_sheetFrameHeight, 588);
}

}  // namespace
