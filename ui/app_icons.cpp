#include "ui/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap DrawProgramIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(QColor(255, 245, 220));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(128, 128, 128), size / 16.0));
    p.drawRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    QPainterPath curve;
    const double s = size / 32.0;
    curve.moveTo(3 * s, 27 * s);
    curve.lineTo(9 * s, 25 * s);
    curve.lineTo(13 * s, 22 * s);
    curve.lineTo(15 * s, 5 * s);
    curve.lineTo(17 * s, 22 * s);
    curve.lineTo(22 * s, 20 * s);
    curve.lineTo(24 * s, 14 * s);
    curve.lineTo(26 * s, 21 * s);
    curve.lineTo(29 * s, 25 * s);
    p.setPen(QPen(QColor(255, 0, 0), 2 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(curve);
    return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(DrawProgramIcon(size));
    return icon;
}
