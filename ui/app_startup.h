#pragma once
// The program's start-up: opens the preferences, sets the defaults, reads the version texts, prepares
// the generator, runs the main window until it closes and then cleans up. Always 0. Needs a
// QApplication; GUI thread.
class CVarnelApp;

int RunProgram(CVarnelApp& app);
