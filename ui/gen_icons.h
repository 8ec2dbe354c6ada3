#pragma once
// The generator panel's icons, drawn by the program itself.
#include <QIcon>

// Icon 160: the panel's window icon (a sine period over a square one).
QIcon GeneratorIcon();
// Icons 161 and 162: the saturation lamp, green (no clipping) and red (clipping), at size pixels.
QPixmap LampPixmap(bool red, QSize size);
