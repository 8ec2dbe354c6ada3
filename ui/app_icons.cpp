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
constexpr QPointF kCurvePoints[] = {{3, 27},  {9, 25},  {13, 22}, {15, 5},  {17, 22},
                                    {22, 20}, {24, 14}, {26, 21}, {29, 25}};
constexpr QRectF kFrameRect(kFrameStroke / 2, kFrameStroke / 2, kGrid - kFrameStroke, kGrid - kFrameStroke);

std::string SvgColour(const QColor& c) {
    return c.name(QColor::HexRgb).toStdString();
}

}  // namespace

QImage DrawProgramIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kCream);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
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
        << "  <rect x=\"" << kFrameRect.x() << "\" y=\"" << kFrameRect.y() << "\" width=\"" << kFrameRect.width()
        << "\" height=\"" << kFrameRect.height() << "\" fill=\"none\" stroke=\"" << SvgColour(kFrame)
        << "\" stroke-width=\"" << kFrameStroke << "\"/>\n"
        << "  <polyline points=\"";
    for (const QPointF& point : kCurvePoints)
        svg << (&point == kCurvePoints ? "" : " ") << point.x() << "," << point.y();
    svg << "\" fill=\"none\" stroke=\"" << SvgColour(kCurve) << "\" stroke-width=\"" << kCurveStroke
        << "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n"
        << "</svg>\n";
    return svg.str();
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(QPixmap::fromImage(DrawProgramIcon(size)));
    return icon;
}
