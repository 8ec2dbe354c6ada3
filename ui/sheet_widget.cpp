#include "ui/sheet_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "ui/varnel_dlg.h"

SheetWidget::SheetWidget(CVarnelDlg& dlg, QWidget* parent) : QWidget(parent), m_dlg(dlg) {
    // The pane surface covers the whole widget: nothing below it needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

// A paint the window system asks for (the window uncovered) shows the surface as it stands; only a
// missing surface is brought up first.
void SheetWidget::paintEvent(QPaintEvent* event) {
    if (m_dlg.m_paneSurface.isNull()) m_dlg.OnPaint();
    if (m_dlg.m_paneSurface.isNull()) return;
    // Strips of at most 64 rows: Qt hands a taller copy to its thread pool in pieces, and on a small
    // machine the hand-offs cost more than the copy itself.
    constexpr int kStripRows = 64;
    QPainter painter(this);
    for (const QRect& area : event->region())
        for (int top = area.top(); top <= area.bottom(); top += kStripRows) {
            const QRect strip(area.left(), top, area.width(), std::min(kStripRows, area.bottom() + 1 - top));
            painter.drawImage(strip, m_dlg.m_paneSurface, strip);
        }
}

void SheetWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_dlg.OnSheetPress(event->position().toPoint());
    QWidget::mousePressEvent(event);
}
