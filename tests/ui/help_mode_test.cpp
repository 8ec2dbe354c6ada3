// The Help Mode buttons switch one shared help mode and its cursor.
#include "ui/help_mode.h"

#include <QPushButton>

#include "tests/ui/window_fixture.h"

namespace {

using HelpModeTest = WindowTest;

TEST_F(HelpModeTest, TheMainWindowsButtonSwitchesHelpModeAndTheCursor) {
    Open();
    QAbstractButton* help = Box(kIdHelpMode);
    Click(kIdHelpMode);
    EXPECT_EQ(app->m_helpMode, 1);
    EXPECT_TRUE(help->isChecked());
    EXPECT_TRUE(HelpCursorShown());
    Click(kIdHelpMode);
    EXPECT_EQ(app->m_helpMode, 0);
    EXPECT_FALSE(help->isChecked());
    EXPECT_EQ(help->text(), "Help");
    EXPECT_FALSE(HelpCursorShown());
}

// A panel opened in help mode resets the cursor the toggle remembers: the next press keeps help mode
// on, the one after switches it off; only the pressed button changes its text.
TEST_F(HelpModeTest, APanelOpenedInHelpModeTakesTwoPressesToEndIt) {
    Open();
    Click(kIdHelpMode);
    QPushButton panelButton("Help Mode");
    panelButton.setCheckable(true);
    RegisterHelpButton(&panelButton);
    ResetCursorsForPanel(*app, &panelButton);
    EXPECT_TRUE(panelButton.isChecked());

    OnHelpModeToggle(*app, &panelButton);
    EXPECT_EQ(app->m_helpMode, 1);
    OnHelpModeToggle(*app, &panelButton);
    EXPECT_EQ(app->m_helpMode, 0);
    EXPECT_EQ(panelButton.text(), "Help");
    EXPECT_FALSE(Box(kIdHelpMode)->isChecked());
    EXPECT_EQ(Box(kIdHelpMode)->text(), "Help Mode");
    EXPECT_FALSE(HelpCursorShown());
    UnregisterHelpButton(&panelButton);
}

TEST_F(HelpModeTest, EndingHelpModeUnchecksEveryButtonAndRestoresTheCursor) {
    Open();
    Click(kIdHelpMode);
    EndHelpMode(*app);
    EXPECT_EQ(app->m_helpMode, 0);
    EXPECT_FALSE(Box(kIdHelpMode)->isChecked());
    EXPECT_FALSE(HelpCursorShown());
}

}  // namespace
