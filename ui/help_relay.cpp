/*
 * Turns pointer moves over one window into help tips. The event filter picks out the moves of that
 * window's native window and hands them to Relay while help mode is on; DecideRelay then chooses
 * an entry, and the tip shows its text. Tools are matched in window coordinates, while the tip
 * works in screen coordinates, so rectangles are converted just before they are passed on.
 */
#include "ui/help_relay.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "core/app.h"
#include "res/string_table.h"

RelayStep DecideRelay(std::vector<HelpTool>& tools, const QRect& captionRect, QPoint pos) {
    if (captionRect.contains(pos)) return {RelayTarget::kCaption, -1};
    for (size_t i = 0; i < tools.size(); ++i) {
        HelpTool& tool = tools[i];
        if (!tool.rect.contains(pos)) {
            // Clearing the flag once the pointer is outside lets the next entry into this control
            // count as new.
            tool.relayed = false;
            continue;
        }
        if (tool.rectTool) return {RelayTarget::kRectangle, static_cast<int>(i)};
        if (!tool.relayed) {
            // Where two controls overlap, the first move inside both goes to the earlier entry and
            // the second move to the later one.
            tool.relayed = true;
            return {RelayTarget::kControl, static_cast<int>(i)};
        }
    }
    return {};
}

HelpRelay::HelpRelay(QWidget* window, const CVarnelApp& app, int maxWidth)
    : QObject(window), m_window(window), m_app(app), m_pToolTip(new HelpTip(window, maxWidth)) {
    qApp->installEventFilter(this);
}

HelpRelay::~HelpRelay() {
    qApp->removeEventFilter(this);
}

QRect HelpRelay::RectOf(const QWidget* control) const {
    // The empty rectangle contains no point, so a missing control still gets an entry but never
    // takes a move.
    if (control == nullptr) return {};
    return QRect(control->mapTo(m_window, QPoint(0, 0)), control->size());
}

HelpTool& HelpRelay::Add(QWidget* control, int controlId, int stringId) {
    HelpTool tool;
    tool.control = control;
    tool.rect = tool.tipRect = RectOf(control);
    tool.controlId = controlId;
    tool.stringId = stringId;
    if (const char* text = LoadResString(stringId)) tool.text = QString::fromUtf8(text);
    // The reference holds only until the next Add, which may reallocate the vector.
    return m_helpTools.emplace_back(tool);
}

void HelpRelay::AddControlTool(QWidget* control, int controlId, int stringId) {
    Add(control, controlId, stringId);
}

void HelpRelay::AddRectTool(QWidget* control, int controlId, int stringId, QMargins inset) {
    HelpTool& tool = Add(control, controlId, stringId);
    tool.rectTool = true;
    // Only the tip's area shrinks: a 200 by 100 control with margins of 50 and 20 shows its text
    // in the inner 100 by 60, yet its margin still takes moves ahead of later entries.
    tool.tipRect = tool.rect.marginsRemoved(inset);
}

void HelpRelay::AddTable(const std::vector<HelpEntry>& table, const std::function<QWidget*(int)>& control,
                         int rectToolId, QMargins inset) {
    for (const HelpEntry& e : table) {
        if (e.controlId == rectToolId)
            AddRectTool(control(e.controlId), e.controlId, e.stringId, inset);
        else
            AddControlTool(control(e.controlId), e.controlId, e.stringId);
    }
}

void HelpRelay::SetCaptionTool(const QRect& rect, const QString& text) {
    m_captionRect = rect;
    m_captionText = text;
}

QRect HelpRelay::ToGlobal(const QRect& rect) const {
    return QRect(m_window->mapToGlobal(rect.topLeft()), rect.size());
}

// The tip first sees the pointer leave its tool; then the entry the rule picks shows its text. A
// rectangle tool's text shows only inside its own rectangle, which may be smaller than the entry's.
void HelpRelay::Relay(QPoint pos, QPoint globalPos) {
    // This must come before ShowTool, which ignores the tool that is already current: forgetting a
    // tool on leaving it is what lets its tip show again on return.
    m_pToolTip->PointerAt(globalPos);
    const RelayStep step = DecideRelay(m_helpTools, m_captionRect, pos);
    switch (step.target) {
        case RelayTarget::kNone:
            return;
        case RelayTarget::kCaption:
            m_pToolTip->ShowTool(kCaptionToolId, m_captionText, ToGlobal(m_captionRect), globalPos);
            return;
        case RelayTarget::kRectangle:
        case RelayTarget::kControl: {
            const HelpTool& tool = m_helpTools[step.index];
            if (tool.text.isEmpty() || !tool.tipRect.contains(pos)) return;
            m_pToolTip->ShowTool(tool.controlId, tool.text, ToGlobal(tool.tipRect), globalPos);
            return;
        }
    }
}

// Mouse moves reach the window's native window before any widget; a tip ends when help mode has
// ended or the pointer has left the window.
bool HelpRelay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Hide) m_pToolTip->EndTip();
    // The handle is looked up on each event, and while the window has no native window it is null
    // and matches nothing.
    if (!watched->isWindowType() || watched != m_window->windowHandle()) return false;
    switch (event->type()) {
        case QEvent::MouseMove:
            if (m_app.m_helpMode != 0) {
                const auto* move = static_cast<const QMouseEvent*>(event);
                Relay(move->position().toPoint(), move->globalPosition().toPoint());
            } else if (m_pToolTip->CurrentTool() != 0) {
                m_pToolTip->EndTip();
            }
            break;
        case QEvent::Leave:
            m_pToolTip->EndTip();
            break;
        default:
            break;
    }
    // The relay only observes; returning false lets the event go on to its receiver.
    return false;
}
