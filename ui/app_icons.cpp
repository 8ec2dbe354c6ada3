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

QPixmap DrawScopeIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(QColor(255, 245, 220));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 32.0;
    p.setPen(QPen(QColor(235, 215, 190), s));
    for (int i = 1; i < 4; ++i) {
        p.drawLine(QPointF(i * 8 * s, 0), QPointF(i * 8 * s, size));
        p.drawLine(QPointF(0, i * 8 * s), QPointF(size, i * 8 * s));
    }
    p.setPen(QPen(QColor(128, 128, 128), size / 16.0));
    p.drawRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
    QPainterPath wave;
    wave.moveTo(3 * s, 16 * s);
    wave.cubicTo(8 * s, 0, 11 * s, 0, 16 * s, 16 * s);
    wave.cubicTo(21 * s, 32 * s, 24 * s, 32 * s, 29 * s, 16 * s);
    p.setPen(QPen(QColor(255, 0, 0), 2 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(wave);
    return pixmap;
}

QIcon IconOfSizes(QPixmap (*draw)(int)) {
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(draw(size));
    return icon;
}

}  // namespace

QIcon ScopeIcon() {
    return IconOfSizes(&DrawScopeIcon);
}

QIcon ProgramIcon() {
    return IconOfSizes(&DrawProgramIcon);
}
