#pragma once
// The program's icons, drawn by the program itself.
#include <QIcon>
#include <QImage>
#include <string>

// Icon 150: the program (a red spectrum with one peak on the sheet's cream).
QIcon ProgramIcon();
// That icon drawn at size × size pixels.
QImage DrawProgramIcon(int size);
// The same drawing as an SVG document (the scalable icon installed with the program).
std::string ProgramIconSvg();
