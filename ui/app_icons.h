#pragma once
// The program's icons, drawn by the program itself.
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <functional>
#include <string>

// Icon 150: the program (a red spectrum with one peak on the sheet's cream).
QIcon ProgramIcon();
// That icon drawn at size × size pixels.
QImage DrawProgramIcon(int size);
// The same drawing as an SVG document (the scalable icon installed with the program).
std::string ProgramIconSvg();
// Icon 160: the scope panel (a red sine over a cream graticule).
QIcon ScopeIcon();

// An icon of the sizes a window uses (16, 32 and 48 pixels), each drawn by draw(size).
QIcon IconOfSizes(const std::function<QPixmap(int)>& draw);
