/*
 * Draws the panel's icons with QPainter at the size asked for. GeneratorIcon hands
 * DrawGeneratorIcon to IconOfSizes as the drawing function. LampPixmap paints three discs over one
 * another, and red picks the colours of the lower two.
 */
#include "ui/gen_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/app_icons.h"

namespace {

QPixmap DrawGeneratorIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(QColor(30, 40, 60));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The coordinates below are on a 32 x 32 grid: at size 64, s is 2 and the corner (3, 22) lands
    // on (6, 44).
    const double s = size / 32.0;
    const QPointF corners[] = {{3, 22},  {3, 10},  {10, 10}, {10, 22}, {16, 22},
                               {16, 10}, {23, 10}, {23, 22}, {29, 22}};
    QPainterPath square;
    square.moveTo(corners[0] * s);
    for (const QPointF& c : corners)
        square.lineTo(c * s);
    p.setPen(QPen(QColor(120, 160, 255), 1.5 * s));
    p.drawPath(square);
    QPainterPath sine;
    for (int i = 0; i <= 52; ++i) {
        const double x = 3 + 26.0 * i / 52;
        // y grows downwards, so the minus puts the crest first: i = 13 gives y = 7, i = 39 gives y
        // = 25.
        const double y = 16 - 9 * std::sin(2 * std::numbers::pi * i / 52);
        if (i == 0)
            sine.moveTo(x * s, y * s);
        else
            sine.lineTo(x * s, y * s);
    }
    p.setPen(QPen(QColor(80, 255, 120), 2.5 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(sine);
    return pixmap;
}

}  // namespace

QIcon GeneratorIcon() {
    return IconOfSizes(&DrawGeneratorIcon);
}

// A round lamp lit from the upper left, filling the smaller side of size less a small margin. Plain
// fills only: Qt renders gradients on worker threads of its own.
QPixmap LampPixmap(bool red, QSize size) {
    // A 20 x 16 button gives 14; the lower bound keeps the pixmap drawable for a button with no
    // size.
    const int d = std::max(4, std::min(size.width(), size.height()) - 2);
    QPixmap pixmap(d, d);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(red ? QColor(170, 0, 0) : QColor(0, 130, 30));
    // Inset by half a pixel so the 1-pixel outline stays inside the pixmap.
    p.drawEllipse(QRectF(0.5, 0.5, d - 1.0, d - 1.0));
    p.setPen(Qt::NoPen);
    p.setBrush(red ? QColor(255, 40, 30) : QColor(40, 220, 60));
    p.drawEllipse(QRectF(d * 0.15, d * 0.15, d * 0.6, d * 0.6));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(d * 0.28, d * 0.25, d * 0.2, d * 0.16));
    return pixmap;
}
