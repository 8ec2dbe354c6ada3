#pragma once
// A window's help table and the relay of the pointer's moves to its help tooltip while help mode is
// on. Each window builds one in its initialisation, once the widgets sit where the layout put them
// (the rectangles are taken then and kept), adding its tools in the order of its help table:
//
//   auto* relay = new HelpRelay(this, m_app, HelpTip::kPanelMaxWidth);
//   relay->AddControlTool(Control(1142), 1142, 127);                        // the control's own area
//   relay->AddRectTool(Control(1145), 1145, 130, QMargins(50, 20, 50, 20));  // a part of it only
//
// A control's text shows once as the pointer enters it; a rectangle tool follows every move, so its
// text shows as soon as the pointer reaches the rectangle's inner part. Moves without a button reach
// Qt only at the window (no widget tracks the mouse), so the relay filters the application's events.
// GUI thread only.
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "res/help_table.h"
#include "ui/help_tip.h"

class CVarnelApp;
class QWidget;

// One entry of a window's help table.
struct HelpTool {
    QWidget* control = nullptr;  // null when the window has no such control
    QRect rect;                  // the control's rectangle in window client coordinates; empty: never matches
    QRect tipRect;               // where its text shows: the control's rectangle, or a rectangle tool's own
    int controlId = 0;
    int stringId = 0;
    QString text;  // empty when the string table has no such text: no tip
    bool rectTool = false;
    bool relayed = false;  // the pointer is inside and its entering move was passed on
};

enum class RelayTarget { kNone, kCaption, kRectangle, kControl };

struct RelayStep {
    RelayTarget target = RelayTarget::kNone;
    int index = -1;  // the help entry, for kRectangle and kControl
};

// Where a move to pos (window client coordinates) goes: the caption strip first; then the first entry
// containing pos that takes it: a rectangle tool on every move, a control once on entering (its
// relayed flag set; while set, the search goes on to the next entry). Entries not containing pos
// have their flags cleared.
RelayStep DecideRelay(std::vector<HelpTool>& tools, const QRect& captionRect, QPoint pos);

class HelpRelay : public QObject {
  public:
    static constexpr int kCaptionToolId = 89;

    // The relay of window (its child: it goes with the window), relaying while app's help mode is on,
    // with tips at most maxWidth pixels wide.
    HelpRelay(QWidget* window, const CVarnelApp& app, int maxWidth);
    ~HelpRelay() override;

    // control's text is string stringId, shown over the control's whole area.
    void AddControlTool(QWidget* control, int controlId, int stringId);
    // control's text is string stringId, shown over the control's rectangle less inset.
    void AddRectTool(QWidget* control, int controlId, int stringId, QMargins inset = {});
    // Every entry of a help table, in order: the control control(id) of each, the entry rectToolId
    // as a rectangle tool less inset, the others as control tools.
    void AddTable(const std::vector<HelpEntry>& table, const std::function<QWidget*(int)>& control,
                  int rectToolId, QMargins inset = {});
    // The strip standing in for the caption bar (which the window manager owns): text over rect.
    void SetCaptionTool(const QRect& rect, const QString& text);

    // control's rectangle in the window's client coordinates; empty for null.
    QRect RectOf(const QWidget* control) const;

    const std::vector<HelpTool>& Tools() const { return m_helpTools; }
    HelpTip& Tip() { return *m_pToolTip; }
    QRect CaptionRect() const { return m_captionRect; }

    // A move of the pointer to pos in the window's client coordinates (globalPos on the screen).
    void Relay(QPoint pos, QPoint globalPos);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    HelpTool& Add(QWidget* control, int controlId, int stringId);
    QRect ToGlobal(const QRect& rect) const;

    QWidget* m_window;
    const CVarnelApp& m_app;
    HelpTip* m_pToolTip;
    std::vector<HelpTool> m_helpTools;
    QRect m_captionRect;
    QString m_captionText;
};
