#include "ui/changed_pixels_widget.h"

#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "display/pane_damage.h"

ChangedPixelsWidget::ChangedPixelsWidget(QWidget* parent) : QWidget(parent) {
    // The surface covers the whole widget: nothing below it needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

void ChangedPixelsWidget::RepaintChanged(const PaneDamage& changed) {
    m_changedRegion = changed.Region();
    if (m_changedRegion.isEmpty()) return;
    m_changed = &changed;
    repaint(m_changedRegion);
    m_changed = nullptr;
}

// Strips of at most 64 rows: Qt hands a taller copy to its thread pool in pieces, and on a small
// machine the hand-offs cost more than the copy itself.
void ChangedPixelsWidget::PaintFrom(const QPaintEvent& event, const QImage& source) {
    constexpr int kStripRows = 64;
    QPainter painter(this);
    if (CopyChangedPixels(painter, event.region(), source)) return;
    for (const QRect& area : event.region())
        for (int top = area.top(); top <= area.bottom(); top += kStripRows) {
            const QRect strip(area.left(), top, area.width(), std::min(kStripRows, area.bottom() + 1 - top));
            painter.drawImage(strip, source, strip);
        }
}

// The backing store must be an unshared 32-bit image with the usual byte order, the widget placed on
// it at whole pixels without scaling, and this paint must have been asked for the changed area only
// (an area waiting for a paint of its own holds nothing the record can vouch for) and be free to write
// all of it (no widget over this one clipped out of it).
bool ChangedPixelsWidget::CopyChangedPixels(QPainter& painter, const QRegion& asked, const QImage& source) {
    if (m_changed == nullptr || !(asked - m_changedRegion).isEmpty()) return false;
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
    const QRegion clip = engine->systemClip();
    if (!clip.isEmpty() && !(m_changedRegion.translated(at) - clip).isEmpty()) return false;
    m_changed->CopyPixels(*store, at, source);
    ++m_exactPaints;
    return true;
}
