// The shared help-mode toggle and its cursor. Qt's override cursor stands for the help cursor that the
// three windows' set-cursor handlers show while help mode is on; overrides stack, so one flag says
// whether ours is pushed and every path that changes help mode goes through SyncCursor.
#include "ui/help_mode.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <algorithm>
#include <vector>

#include "core/app.h"

namespace {

std::vector<QAbstractButton*> g_helpButtons;
bool g_cursorIsHelp = false;      // the cursor the toggle last set is the help cursor (else the arrow)
bool g_helpCursorLoaded = false;  // the help cursor was loaded by a switch-on
bool g_overridePushed = false;

// Shows the help cursor exactly while help mode is on and the help cursor exists.
void SyncCursor(const CVarnelApp& app) {
    const bool want = app.m_helpMode != 0 && g_helpCursorLoaded;
    if (want == g_overridePushed) return;
    if (want)
        QGuiApplication::setOverrideCursor(Qt::WhatsThisCursor);
    else
        QGuiApplication::restoreOverrideCursor();
    g_overridePushed = want;
}

void CheckOthers(QAbstractButton* pressed, bool checked) {
    for (QAbstractButton* b : g_helpButtons)
        if (b != pressed) b->setChecked(checked);
}

}  // namespace

void RegisterHelpButton(QAbstractButton* button) {
    if (std::find(g_helpButtons.begin(), g_helpButtons.end(), button) == g_helpButtons.end())
        g_helpButtons.push_back(button);
}

void UnregisterHelpButton(QAbstractButton* button) {
    g_helpButtons.erase(std::remove(g_helpButtons.begin(), g_helpButtons.end(), button), g_helpButtons.end());
}

void InitHelpCursors(CVarnelApp& app) {
    g_cursorIsHelp = false;
    app.m_helpMode = 0;
    SyncCursor(app);
}

void ResetCursorsForPanel(CVarnelApp& app, QAbstractButton* panelButton) {
    g_cursorIsHelp = false;
    if (panelButton != nullptr) panelButton->setChecked(app.m_helpMode != 0);
}

void OnHelpModeToggle(CVarnelApp& app, QAbstractButton* pressed) {
    if (g_cursorIsHelp && app.m_helpMode != 0) {
        g_cursorIsHelp = false;
        pressed->setChecked(false);
        pressed->setText("Help");
        app.m_helpMode = 0;
        CheckOthers(pressed, false);
    } else {
        g_cursorIsHelp = true;
        g_helpCursorLoaded = true;
        pressed->setChecked(true);
        pressed->setText("Help Mode");
        app.m_helpMode = 1;
        CheckOthers(pressed, true);
    }
    SyncCursor(app);
}

void EndHelpMode(CVarnelApp& app) {
    app.m_helpMode = 0;
    g_cursorIsHelp = false;
    CheckOthers(nullptr, false);
    SyncCursor(app);
}

bool HelpCursorShown() {
    return g_overridePushed;
}
