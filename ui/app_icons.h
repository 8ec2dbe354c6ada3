#pragma once
// The program's icons, drawn by the program itself.
#include <QIcon>

// Icon 150: the program (a red spectrum with one peak on the sheet's cream).
QIcon ProgramIcon();
// Icon 160: the scope panel (a red sine over a cream graticule).
QIcon ScopeIcon();
