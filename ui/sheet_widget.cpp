#include "ui/sheet_widget.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

#include "ui/sheet_menu.h"
#include "ui/varnel_dlg.h"

SheetWidget::SheetWidget(CVarnelDlg& dlg, QWidget* parent)
    : ChangedPixelsWidget(parent), m_dlg(dlg), m_actions(std::make_unique<SheetActions>(dlg, &dlg)) {
    setMouseTracking(true);  // the readout follows the pointer without a button down
}

SheetWidget::~SheetWidget() = default;

const QImage& SheetWidget::ShownSurface() const {
    return m_dlg.m_pane.m_paneSurface;
}

// A paint the window system asks for (the window uncovered) shows the surface as it stands; only a
// missing surface is brought up first.
void SheetWidget::paintEvent(QPaintEvent* event) {
    if (m_dlg.m_pane.m_paneSurface.isNull()) m_dlg.m_pane.OnPaint();
    if (m_dlg.m_pane.m_paneSurface.isNull()) return;
    PaintFrom(*event, m_dlg.m_pane.m_paneSurface);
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
