#pragma once
// Dialog units: a template's places are in quarters of the dialog font's average character width and
// eighths of its height. The font is set in pixels (11 px: 8 points at 96 dpi), so a window keeps its
// layout under a desktop's text scaling; a HiDPI screen scales it as a whole through Qt's device-pixel
// ratio.
#include <QFont>
#include <QRect>

#include "res/dialog_template.h"

// The dialog font of every window: the desktop's sans-serif family (fontconfig's "sans-serif", DejaVu
// Sans on a Debian desktop) at 11 pixels, standing in for the templates' 8-point dialog font.
QFont DialogFont();

struct DialogBaseUnits {
    int x = 0;  // average character width, pixels
    int y = 0;  // character height, pixels
};

// Measured as the platform does: the width of the 52 letters A-Z a-z, halved twice over 26 with
// rounding ((w / 26 + 1) / 2), and the font's height.
DialogBaseUnits MeasureDialogBaseUnits(const QFont& font);

// x * numerator / denominator rounded half away from zero, as the platform's scaling does.
int MulDiv(int x, int numerator, int denominator);

// A template rectangle in pixels.
QRect DialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int w, int h);
