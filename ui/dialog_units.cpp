/*
 * Turns template coordinates into pixels, scaling x and width by a quarter of the measured base
 * width, y and height by an eighth of the base height.
 */
#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <cstdlib>

QFont DialogFont() {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

DialogBaseUnits MeasureDialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Integer division throughout: a width of 338 gives 13, then 14 / 2 = 7, so 6.5 rounds up.
    return {(width / 26 + 1) / 2, metrics.height()};
}

int MulDiv(int x, int numerator, int denominator) {
    if (denominator == 0) return -1;
    const long long product = static_cast<long long>(x) * numerator;
    const long long d = std::llabs(static_cast<long long>(denominator));
    // Adding half the divisor before dividing rounds: 7 * 6 / 4 becomes (42 + 2) / 4 = 11, and -7
    // gives -11.
    const long long magnitude = (std::llabs(product) + d / 2) / d;
    return static_cast<int>((product < 0) != (denominator < 0) ? -magnitude : magnitude);
}

QRect DialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int w, int h) {
    return QRect(MulDiv(x, units.x, 4), MulDiv(y, units.y, 8), MulDiv(w, units.x, 4), MulDiv(h, units.y, 8));
}
