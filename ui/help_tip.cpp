#include "ui/help_tip.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "ui/dialog_units.h"
#include "ui/window_placement.h"

namespace {

constexpr int kBorder = 1;
constexpr int kPadX = 4, kPadY = 2;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
constexpr int kBelowPointer = 20;  // a tip opens under the pointer, clear of the cursor's arrow
const QColor kBackground(255, 240, 140);

}  // namespace

HelpTip::HelpTip(QWidget* owner, int maxWidth)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                         Qt::BypassGraphicsProxyWidget),
      m_maxWidth(maxWidth) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFont(DialogFont());
    m_popDown.setSingleShot(true);
    m_popDown.setInterval(kPopDownMs);
    connect(&m_popDown, &QTimer::timeout, this, [this] { hide(); });  // the tool stays current
}

QSize HelpTip::SizeFor(const QString& text) const {
    const int frame = 2 * (kBorder + kPadX);
    const QRect bounds =
        fontMetrics().boundingRect(QRect(0, 0, m_maxWidth - frame, 1 << 20), kTextFlags, text);
    return bounds.size() + QSize(frame, 2 * (kBorder + kPadY));
}

void HelpTip::ShowTool(int toolId, const QString& text, const QRect& toolRect, QPoint globalPos) {
    if (toolId == m_tool) return;
    m_tool = toolId;
    m_toolRect = toolRect;
    m_text = text;
    resize(SizeFor(text));

    // Beside the pointer, kept on its screen: above the pointer when there is no room below. A
    // Wayland client knows neither where its windows are nor the screen's coordinates (Qt takes every
    // window to sit at the screen's corner); there the tip opens as a popup of its window at the
    // pointer, and the compositor slides it back onto the screen when it would leave it.
    QPoint at = globalPos + QPoint(0, kBelowPointer);
    const QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (screen != nullptr && !PlatformPlacesWindows()) {
        const QRect area = screen->availableGeometry();
        if (at.y() + height() > area.bottom() + 1) at.setY(globalPos.y() - height() - 2);
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        at.setY(std::max(at.y(), area.top()));
    }
    move(at);
    show();
    raise();
    update();
    m_popDown.start();
}

void HelpTip::PointerAt(QPoint globalPos) {
    if (m_tool != 0 && !m_toolRect.contains(globalPos)) EndTip();
}

void HelpTip::EndTip() {
    m_popDown.stop();
    m_tool = 0;
    hide();
}

QRect HelpTip::TextRect() const {
    return rect().adjusted(kBorder + kPadX, kBorder + kPadY, -kBorder - kPadX, -kBorder - kPadY);
}

void HelpTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    p.setPen(Qt::black);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawText(TextRect(), kTextFlags, m_text);
}
