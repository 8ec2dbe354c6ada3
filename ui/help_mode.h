#pragma once
// Help mode is one state shared by the three windows: a Help Mode button in each switches it for all
// of them, and while it is on the help cursor shows over every part of every window. Each window
// registers its Help Mode button while it exists; the button reacts to clicked, so checking the other
// windows' buttons from here never re-enters a handler. GUI thread only.
class CVarnelApp;
class QAbstractButton;

// The window owning button exists (registered at its initialisation, unregistered when it goes).
void RegisterHelpButton(QAbstractButton* button);
void UnregisterHelpButton(QAbstractButton* button);

// The main window's initialisation: the cursor the toggle last set is the arrow, help mode is off.
void InitHelpCursors(CVarnelApp& app);
// A panel's initialisation: the cursor the toggle last set becomes the arrow (so the next press
// switches on, even when help mode is already on), and its button's check mark follows m_helpMode.
void ResetCursorsForPanel(CVarnelApp& app, QAbstractButton* panelButton);

// The click handler of every window's Help Mode button (its check mark already toggled).
void OnHelpModeToggle(CVarnelApp& app, QAbstractButton* pressed);

// Help mode ends outside the toggle (a panel closing, shut-down): m_helpMode = 0, every registered
// button unchecked, the normal cursor back.
void EndHelpMode(CVarnelApp& app);

// Whether the help cursor is shown over the application now.
bool HelpCursorShown();
