// Help mode in the analyser window: the relay rule, the help texts the pointer brings up, the sheet's
// margin, the caption strip, the tip's width, and the help cursor going whichever way help mode ends.
#include <QGuiApplication>
#include <QPushButton>
#include <functional>
#include <set>

#include "res/help_table.h"
#include "res/string_table.h"
#include "tests/ui/window_fixture.h"
#include "ui/help_mode.h"
#include "ui/help_relay.h"
#include "ui/help_tip.h"
#include "ui/main_layout.h"

namespace {

QString Help(int id) {
    return QString::fromUtf8(LoadResString(id));
}

class HelpTest : public WindowTest {
  protected:
    void OpenInHelpMode() {
        Open();
        Click(kIdHelpMode);
        ASSERT_EQ(app->m_helpMode, 1);
    }
    HelpTip& Tip() const { return dlg->m_helpRelay->Tip(); }
    // The text the tip shows now; empty when it is hidden.
    QString Shown() const { return Tip().isVisible() ? Tip().Text() : QString(); }
    QRect Place(int id) const { return dlg->m_helpRelay->RectOf(dlg->Control(id)); }
    // A point of the window under no help entry: between the group box's frame and the sheet.
    QPoint Blank() const { return Place(kIdSheet).topLeft() - QPoint(3, -50); }
};

// A control passes on its entering move only; inside a control already passed on, the search goes on
// to the next entry; a rectangle tool takes every move; the caption strip comes first.
TEST(HelpRelayRule, ControlsOnceOnEnteringRectanglesOnEveryMove) {
    std::vector<HelpTool> tools(3);
    tools[0].rect = QRect(0, 0, 10, 10);   // control A
    tools[1].rect = QRect(5, 5, 10, 10);   // control B, overlapping A
    tools[2].rect = QRect(30, 0, 10, 10);  // rectangle tool R
    tools[2].rectTool = true;
    const QRect caption(0, -10, 40, 10);
    using T = RelayTarget;
    const struct {
        QPoint pos;
        RelayTarget target;
        int index;
    } steps[] = {
        {{2, 2}, T::kControl, 0}, {{3, 3}, T::kNone, -1},      {{7, 7}, T::kControl, 1},
        {{8, 8}, T::kNone, -1},   {{31, 1}, T::kRectangle, 2}, {{32, 2}, T::kRectangle, 2},
        {{20, 20}, T::kNone, -1}, {{2, 2}, T::kControl, 0},    {{5, -5}, T::kCaption, -1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(QString("(%1, %2)").arg(step.pos.x()).arg(step.pos.y()).toStdString());
        const RelayStep got = DecideRelay(tools, caption, step.pos);
        EXPECT_EQ(got.target, step.target);
        EXPECT_EQ(got.index, step.index);
    }
}

TEST_F(HelpTest, AListShowsItsTextOnceOnEnteringAndAgainOnReEntering) {
    OpenInHelpMode();
    const QPoint list = Place(kIdChannelList).center();
    MoveTo(Blank());
    EXPECT_EQ(Shown(), "");
    MoveTo(list);
    EXPECT_EQ(Shown(), Help(108));
    Tip().hide();  // as the tip does after its 32 s
    MoveTo(list + QPoint(3, 1));
    EXPECT_EQ(Shown(), "") << "a control's text shows once per entering";
    MoveTo(Blank());
    MoveTo(list);
    EXPECT_EQ(Shown(), Help(108));
    MoveTo(Blank());
    EXPECT_EQ(Shown(), "") << "the tip goes when the pointer leaves its control";
    MoveTo(Place(kIdRangeList).center());
    EXPECT_EQ(Shown(), Help(109));

    Click(kIdHelpMode);
    MoveTo(Blank());
    MoveTo(list);
    EXPECT_EQ(Shown(), "") << "no help text outside help mode";
}

// The sheet's text shows only 100 pixels or more inside its edges, moving in from the margin included.
TEST_F(HelpTest, TheSheetsTextShowsOnlyAHundredPixelsInsideItsEdges) {
    OpenInHelpMode();
    const QRect sheet = Place(kIdSheet);
    ASSERT_EQ(sheet.size(), QSize(kSheetWidth, kSheetHeight));
    const int w = sheet.width(), h = sheet.height(), midX = w / 2, midY = h / 2;
    const struct {
        QPoint offset;
        bool shown;
    } moves[] = {
        {{99, midY}, false},     {{100, midY}, true},      {{99, midY}, false},
        {{w - 101, midY}, true}, {{w - 100, midY}, false}, {{midX, 99}, false},
        {{midX, 100}, true},     {{midX, h - 101}, true},  {{midX, h - 100}, false},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(
            QString("sheet offset (%1, %2)").arg(move.offset.x()).arg(move.offset.y()).toStdString());
        MoveTo(sheet.topLeft() + move.offset);
        EXPECT_EQ(Shown(), move.shown ? Help(119) : QString());
    }
}

// The check box at the place below the label list explains what it is: the dynamic noise floor when
// "NoiseFloorDisp" is set, the linear amplitude scale otherwise.
class NoiseFloorBoxHelp : public HelpTest,
                          public ::testing::WithParamInterface<std::pair<const char*, int>> {};

TEST_P(NoiseFloorBoxHelp, TheShownBoxExplainsItself) {
    const auto [noiseFloorDisp, stringId] = GetParam();
    Store({{"NoiseFloorDisp", noiseFloorDisp}});
    OpenInHelpMode();
    const std::vector<HelpTool>& tools = dlg->m_helpRelay->Tools();
    ASSERT_EQ(tools.size(), 23u);  // every control with help, the Readings button among them
    EXPECT_EQ(tools[16].stringId, stringId);
    MoveTo(Blank());
    MoveTo(Place(tools[16].controlId).center());
    EXPECT_EQ(Shown(), Help(stringId));
}

INSTANTIATE_TEST_SUITE_P(MainWindow, NoiseFloorBoxHelp,
                         ::testing::Values(std::pair{"0", 134}, std::pair{"1", 116}), [](const auto& info) {
                             return info.param.second == 116 ? "DynamicNoiseFloor" : "LinearAmplitude";
                         });

// The window manager owns the caption bar; the strip above the top row shows the title instead.
TEST_F(HelpTest, TheStripAboveTheTopRowShowsTheTitle) {
    app->m_title = "Varnel 9.9, Copyright (C) Maker\nby Maker\ncontact line";
    OpenInHelpMode();
    const QRect strip = dlg->m_helpRelay->CaptionRect();
    EXPECT_EQ(strip.top(), 0);
    EXPECT_EQ(strip.bottom() + 1, Place(kIdOpenAudioInput).top());
    EXPECT_LE(strip.bottom(), Place(kIdInputDevice).top());
    MoveTo({dlg->width() / 2, 1});
    EXPECT_EQ(Shown(), QString::fromStdString(app->m_title));
    MoveTo(Place(kIdInputDevice).center());
    EXPECT_EQ(Shown(), Help(100));
}

// Every help text wraps within its window's tip width: 480 pixels for the analyser window's, 320 for
// the panels'. Text 126 does not exist.
TEST(HelpTipWidth, TheLongestTextsFitTheirWindowsWidth) {
    std::set<int> mainTexts;
    for (bool noiseFloorDisp : {false, true})
        for (const HelpEntry& e : MainHelpTable(noiseFloorDisp))
            mainTexts.insert(e.stringId);
    const HelpTip mainTip(nullptr, HelpTip::kMainMaxWidth), panelTip(nullptr, HelpTip::kPanelMaxWidth);
    for (int id = kStrHelpFirst; id <= kStrHelpLast; ++id) {
        SCOPED_TRACE(id);
        if (id == 126) {
            EXPECT_EQ(LoadResString(id), nullptr);
            continue;
        }
        ASSERT_NE(LoadResString(id), nullptr);
        const HelpTip& tip = mainTexts.count(id) ? mainTip : panelTip;
        EXPECT_LE(tip.SizeFor(Help(id)).width(), tip.MaxWidth());
    }
    // The longest texts do wrap: more lines than their line breaks make.
    const int lineHeight = mainTip.fontMetrics().height();
    EXPECT_GT(mainTip.SizeFor(Help(114)).height(), 3 * lineHeight);
    EXPECT_GT(panelTip.SizeFor(Help(124)).height(), 8 * lineHeight);
}

// Whichever way help mode ends, the help cursor goes with it (overrides stack: one left behind would
// keep it for good), and no tip stays up.
TEST_F(HelpTest, TheHelpCursorGoesWheneverHelpModeEnds) {
    QPushButton panelButton("Help Mode");
    panelButton.setCheckable(true);
    const struct {
        const char* way;
        std::function<void()> end;
    } ways[] = {
        {"the main window's button", [&] { Click(kIdHelpMode); }},
        {"a panel opened in help mode, its button pressed twice",
         [&] {
             RegisterHelpButton(&panelButton);
             ResetCursorsForPanel(*app, &panelButton);
             OnHelpModeToggle(*app, &panelButton);
             OnHelpModeToggle(*app, &panelButton);
             UnregisterHelpButton(&panelButton);
         }},
        {"the end of the run", [&] { dlg->EndRun(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        OpenInHelpMode();
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
        MoveTo(Place(kIdChannelList).center());
        ASSERT_EQ(Shown(), Help(108));
        way.end();
        MoveTo(Place(kIdRangeList).center());
        EXPECT_EQ(app->m_helpMode, 0);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(Shown(), "");
        dlg->EndRun();
        dlg.reset();
    }
}

}  // namespace
