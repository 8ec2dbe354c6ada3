#include "ui/sheet_widget.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>

#include "display/pane_damage.h"
#include "ui/sheet_menu.h"
#include "ui/varnel_dlg.h"

SheetWidget::SheetWidget(CVarnelDlg& dlg, QWidget* parent)
    : QWidget(parent), m_dlg(dlg), m_actions(std::make_unique<SheetActions>(dlg, &dlg)) {
    // The pane surface covers the whole widget: nothing below it needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);  // the readout follows the pointer without a button down
}

SheetWidget::~SheetWidget() = default;

// A paint the window system asks for (the window uncovered) shows the surface as it stands; only a
// missing surface is brought up first.
void SheetWidget::paintEvent(QPaintEvent* event) {
    if (m_dlg.m_pane.m_paneSurface.isNull()) m_dlg.m_pane.OnPaint();
    if (m_dlg.m_pane.m_paneSurface.isNull()) return;
    // Strips of at most 64 rows: Qt hands a taller copy to its thread pool in pieces, and on a small
    // machine the hand-offs cost more than the copy itself.
    constexpr int kStripRows = 64;
    QPainter painter(this);
    if (CopyChangedPixels(painter, event->region())) return;
    for (const QRect& area : event->region())
        for (int top = area.top(); top <= area.bottom(); top += kStripRows) {
            const QRect strip(area.left(), top, area.width(), std::min(kStripRows, area.bottom() + 1 - top));
            painter.drawImage(strip, m_dlg.m_pane.m_paneSurface, strip);
        }
}

void SheetWidget::RepaintChanged(const PaneDamage& changed) {
    m_changedRegion = changed.Region();
    if (m_changedRegion.isEmpty()) return;
    m_changed = &changed;
    repaint(m_changedRegion);
    m_changed = nullptr;
}

// The backing store must be an unshared 32-bit image with the usual byte order, the sheet placed on
// it at whole pixels without scaling, and this paint must have been asked for the changed area only
// (an area waiting for a paint of its own holds nothing the pane can vouch for) and be free to write
// all of it (no widget over the sheet clipped out of it).
bool SheetWidget::CopyChangedPixels(QPainter& painter, const QRegion& asked) {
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
    m_changed->CopyPixels(*store, at, m_dlg.m_pane.m_paneSurface);
    ++m_exactPaints;
    return true;
}

// The linear amplitude scale's zoom buttons keep their clicks; anywhere else a click places a marker.
void SheetWidget::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && !m_dlg.m_display.OnSheetPress(pos)) m_actions->PlaceMarker(pos);
    QWidget::mousePressEvent(event);
}

void SheetWidget::mouseMoveEvent(QMouseEvent* event) {
    m_actions->PointerAt(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void SheetWidget::leaveEvent(QEvent* event) {
    m_actions->PointerAt(std::nullopt);
    QWidget::leaveEvent(event);
}

void SheetWidget::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    m_actions->FillMenu(menu);
    menu.exec(event->globalPos());
    event->accept();
}
