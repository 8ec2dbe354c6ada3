#include "ui/changed_pixels_widget.h"

#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "display/pane_damage.h"
#include "display/raster.h"

ChangedPixelsWidget::ChangedPixelsWidget(QWidget* parent) : QWidget(parent) {
    // The surface covers the whole widget: nothing below it needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void ChangedPixelsWidget::RepaintChanged(const PaneDamage& changed) {
    const QRegion region = changed.Region();
    if (!region.isEmpty()) repaint(region);
}

// Strips of at most 64 rows: Qt hands a taller copy to its thread pool in pieces, and on a small
// machine the hand-offs cost more than the copy itself.
void ChangedPixelsWidget::PaintFrom(const QPaintEvent& event, const QImage& source) {
    constexpr int kStripRows = 64;
    QPainter painter(this);
    if (CopyStraight(painter, event.region(), source)) return;
    for (const QRect& area : event.region())
        for (int top = area.top(); top <= area.bottom(); top += kStripRows) {
            const QRect strip(area.left(), top, area.width(), std::min(kStripRows, area.bottom() + 1 - top));
            painter.drawImage(strip, source, strip);
        }
}

// The backing store must be an unshared 32-bit image with the usual byte order and the widget placed
// on it at whole pixels without scaling; the copy stays inside the system clip (a widget over this one
// is clipped out of it). Whole rows of each rectangle: the display server has read the backing store
// since the last paint, and a row copied from end to end takes those cache lines back far faster than
// the same pixels taken a column at a time.
bool ChangedPixelsWidget::CopyStraight(QPainter& painter, const QRegion& asked, const QImage& source) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image) return false;
    auto* store = static_cast<QImage*>(device);
    const QImage::Format format = store->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
        format != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (!store->isDetached() || store->devicePixelRatio() != 1.0) return false;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate) return false;
    const QPoint at(qRound(transform.dx()), qRound(transform.dy()));
    if (at.x() != transform.dx() || at.y() != transform.dy()) return false;
    QRegion area = (asked & source.rect()).translated(at);
    const QRegion clip = engine->systemClip();
    if (!clip.isEmpty()) area &= clip;
    for (const QRect& rect : area)
        CopyShifted(*store, at, source, rect);
    ++m_directPaints;
    return true;
}
