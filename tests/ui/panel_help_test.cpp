// Help mode across the three windows: the panels' help tables and tips, and the toggle's rule when a
// panel's button is pressed or a panel opens in help mode.
#include <QTest>

#include "res/string_table.h"
#include "transport_fixture.h"
#include "ui/gen_dlg.h"
#include "ui/help_mode.h"
#include "ui/help_relay.h"
#include "ui/scope.h"

namespace {

class PanelHelpTest : public TransportTest {
  protected:
    void OpenAll() {
        OpenOnVirtualDevices();
        Click(kIdGenerator);
        Click(kIdScope);
        ASSERT_NE(dlg->m_generator.Panel(), nullptr);
        ASSERT_NE(dlg->m_tickHost.Scope(), nullptr);
    }
    QAbstractButton* GenHelp() const { return dlg->m_generator.Panel()->Button(kIdHelpMode); }
    QAbstractButton* ScopeHelp() const { return dlg->m_tickHost.Scope()->m_helpButton; }

    // The text a panel's tip shows after the pointer moved to pos in it; empty when hidden.
    static QString ShownAfterMove(QWidget* panel, HelpRelay* relay, QPoint pos) {
        QTest::mouseMove(panel->windowHandle(), pos);
        return relay->Tip().isVisible() ? relay->Tip().Text() : QString();
    }
};

QString Help(int id) {
    return QString::fromUtf8(LoadResString(id));
}

// Only the pressed button changes its text; the others only their check marks.
TEST_F(PanelHelpTest, TheScopesToggleLeavesTheOtherButtonsTexts) {
    OpenAll();
    ScopeHelp()->click();
    EXPECT_EQ(app->m_helpMode, 1);
    EXPECT_TRUE(Box(kIdHelpMode)->isChecked());
    EXPECT_TRUE(GenHelp()->isChecked());
    ScopeHelp()->click();
    EXPECT_EQ(app->m_helpMode, 0);
    EXPECT_EQ(ScopeHelp()->text(), "Help");
    EXPECT_FALSE(Box(kIdHelpMode)->isChecked());
    EXPECT_FALSE(GenHelp()->isChecked());
    EXPECT_EQ(Box(kIdHelpMode)->text(), "Help Mode");
    EXPECT_EQ(GenHelp()->text(), "Help Mode");
    EXPECT_FALSE(HelpCursorShown());
}

// A panel opened in help mode starts checked; the next press keeps help mode on, the one after ends it.
TEST_F(PanelHelpTest, APanelOpenedInHelpModeTakesTwoPressesToEndIt) {
    OpenOnVirtualDevices();
    Click(kIdHelpMode);
    Click(kIdScope);
    EXPECT_TRUE(ScopeHelp()->isChecked());
    EXPECT_EQ(ScopeHelp()->text(), "Help Mode");
    Click(kIdHelpMode);
    EXPECT_EQ(app->m_helpMode, 1);
    EXPECT_TRUE(Box(kIdHelpMode)->isChecked());
    EXPECT_EQ(Box(kIdHelpMode)->text(), "Help Mode");
    Click(kIdHelpMode);
    EXPECT_EQ(app->m_helpMode, 0);
    EXPECT_FALSE(ScopeHelp()->isChecked());
    EXPECT_FALSE(HelpCursorShown());
}

TEST_F(PanelHelpTest, ThePanelsShowTheirHelpTexts) {
    OpenAll();
    Click(kIdHelpMode);
    CGenDlg* gen = dlg->m_generator.Panel();
    HelpRelay* genHelp = gen->m_helpRelay;
    ASSERT_EQ(genHelp->Tools().size(), 29u);
    const QRect output = genHelp->RectOf(gen->Control(kIdGenOutputGroup));
    EXPECT_EQ(ShownAfterMove(gen, genHelp, genHelp->RectOf(gen->Control(kIdGenFreqSlider + 2)).center()),
              Help(120));
    EXPECT_EQ(ShownAfterMove(gen, genHelp, genHelp->RectOf(gen->Control(kIdGenLevelEdit + 4)).center()),
              Help(133));
    EXPECT_EQ(ShownAfterMove(gen, genHelp, output.topLeft() + QPoint(2, 2)), Help(124));  // unshrunk
    EXPECT_EQ(ShownAfterMove(gen, genHelp, genHelp->RectOf(gen->Control(kIdGenDither)).center()), Help(136));

    CScope* scope = dlg->m_tickHost.Scope();
    HelpRelay* scopeHelp = scope->m_helpRelay;
    ASSERT_EQ(scopeHelp->Tools().size(), 4u);
    const QRect trace = scopeHelp->RectOf(scope->m_area);
    EXPECT_EQ(ShownAfterMove(scope, scopeHelp, trace.topLeft() + QPoint(49, 40)), QString());
    EXPECT_EQ(ShownAfterMove(scope, scopeHelp, trace.topLeft() + QPoint(50, 20)), Help(130));
    EXPECT_EQ(ShownAfterMove(scope, scopeHelp, trace.bottomRight() - QPoint(49, 60)), QString());
    EXPECT_EQ(ShownAfterMove(scope, scopeHelp, scopeHelp->RectOf(scope->m_gainSlider).center()), Help(129));
}

}  // namespace
