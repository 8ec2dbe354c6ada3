#pragma once
// The spectrum sheet on screen (control 1001): shows the pane surface the window keeps up to date and
// hands presses on it to the window. It paints nothing of its own, so a repaint copies the areas asked
// for. The pointer over it feeds the readout, a click away from the zoom buttons places a marker, and a
// right click opens the sheet's menu (ui/sheet_menu.h).
#include <QRegion>
#include <QWidget>
#include <memory>

class CVarnelDlg;
class PaneDamage;
class QPainter;
class SheetActions;

class SheetWidget : public QWidget {
  public:
    SheetWidget(CVarnelDlg& dlg, QWidget* parent);
    ~SheetWidget() override;

    SheetActions& Actions() { return *m_actions; }

    // Shows what changed on the pane surface at once. The window system is asked for a few
    // rectangles round it, but only the changed pixels are copied into the window's backing store
    // when the backing store is a plain image of the window that this paint alone writes; anything
    // else (a scaled window, a covered sheet, other areas waiting to be painted) copies the whole
    // rectangles.
    void RepaintChanged(const PaneDamage& changed);
    // Paints that copied only the changed pixels, for tests.
    long ExactPaints() const { return m_exactPaints; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    bool CopyChangedPixels(QPainter& painter, const QRegion& asked);

    CVarnelDlg& m_dlg;
    const PaneDamage* m_changed = nullptr;  // during RepaintChanged
    QRegion m_changedRegion;
    long m_exactPaints = 0;
    std::unique_ptr<SheetActions> m_actions;
};
