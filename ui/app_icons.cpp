/*
 * Draws two icons in code, with no image files. The program icon's colours, strokes and points are
 * constants on a 32-unit grid, read by both DrawProgramIcon and ProgramIconSvg, so a change there
 * reaches both forms. The scope icon has its own drawing with its own numbers. IconOfSizes calls
 * either drawing once per size.
 */
#include "ui/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <sstream>

namespace {

// The drawing on a 32-unit grid, shared by the raster and the SVG forms: a cream square in a grey
// frame one and a half units wide, and a red polyline two units wide with one tall peak.
constexpr double kGrid = 32;
constexpr double kFrameStroke = 1.5, kCurveStroke = 2;
const QColor kCream(255, 245, 220), kFrame(128, 128, 128), kCurve(255, 0, 0);
constexpr QPointF kCurvePoints[] = {{3, 27},  {9, 25},  {13, 22}, {15, 5}, {17, 22},
                                    {22, 20}, {24, 14}, {26, 21}, {29, 25}};
constexpr QRectF kFrameRect(kFrameStroke / 2, kFrameStroke / 2, kGrid - kFrameStroke, kGrid - kFrameStroke);

std::string SvgColour(const QColor& c) {
    return c.name(QColor::HexRgb).toStdString();
}

QPixmap DrawScopeIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(QColor(255, 245, 220));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Pixels per grid unit: 1.5 at size 48.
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
    // The control points at height 0 pull the curve up only to 4, since (16 + 0 + 0 + 16) / 8 = 4;
    // the second half mirrors this down to 28.
    wave.cubicTo(8 * s, 0, 11 * s, 0, 16 * s, 16 * s);
    wave.cubicTo(21 * s, 32 * s, 24 * s, 32 * s, 29 * s, 16 * s);
    p.setPen(QPen(QColor(255, 0, 0), 2 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(wave);
    return pixmap;
}

}  // namespace

QIcon IconOfSizes(const std::function<QPixmap(int)>& draw) {
    QIcon icon;
    // Each size is drawn afresh, so strokes are not blurred by scaling a bitmap.
    for (int size : {16, 32, 48})
        icon.addPixmap(draw(size));
    return icon;
}

QImage DrawProgramIcon(int size) {
    // A QImage, unlike a QPixmap, can be painted without a QGuiApplication, and the icon-writing
    // tool creates none.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kCream);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates and pen widths are in grid units; at size 48 the frame's 1.5
    // becomes 2.25 pixels.
    p.scale(size / kGrid, size / kGrid);
    p.setPen(QPen(kFrame, kFrameStroke));
    p.drawRect(kFrameRect);
    QPainterPath curve;
    curve.moveTo(kCurvePoints[0]);
    for (const QPointF& point : kCurvePoints)
        curve.lineTo(point);
    p.setPen(QPen(kCurve, kCurveStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(curve);
    return image;
}

std::string ProgramIconSvg() {
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">\n"
        << "  <rect width=\"32\" height=\"32\" fill=\"" << SvgColour(kCream) << "\"/>\n"
        << "  <rect x=\"" << kFrameRect.x() << "\" y=\"" << kFrameRect.y() << "\" width=\""
        << kFrameRect.width() << "\" height=\"" << kFrameRect.height() << "\" fill=\"none\" stroke=\""
        << SvgColour(kFrame) << "\" stroke-width=\"" << kFrameStroke << "\"/>\n"
        << "  <polyline points=\"";
    // The first point is told by its address and gets no space before it: "3,27 9,25 13,22".
    for (const QPointF& point : kCurvePoints)
        svg << (&point == kCurvePoints ? "" : " ") << point.x() << "," << point.y();
    svg << "\" fill=\"none\" stroke=\"" << SvgColour(kCurve) << "\" stroke-width=\"" << kCurveStroke
        << "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
        << "</svg>\n";
    return svg.str();
}

QIcon ProgramIcon() {
    return IconOfSizes([](int size) { return QPixmap::fromImage(DrawProgramIcon(size)); });
}

QIcon ScopeIcon() {
    return IconOfSizes(&DrawScopeIcon);
}
