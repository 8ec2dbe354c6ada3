#pragma once
// The spectrum sheet on screen (control 1001): shows the pane surface the window keeps up to date and
// hands presses on it to the window. It paints nothing of its own, so a repaint copies the areas asked
// for, or only the pixels that changed (ui/changed_pixels_widget.h). The pointer over it feeds the
// readout, a click away from the zoom buttons places a marker, and a right click opens the sheet's menu
// (ui/sheet_menu.h).
#include <memory>

#include "ui/changed_pixels_widget.h"

class CVarnelDlg;
class SheetActions;

class SheetWidget : public ChangedPixelsWidget {
  public:
    SheetWidget(CVarnelDlg& dlg, QWidget* parent);
    ~SheetWidget() override;

    SheetActions& Actions() { return *m_actions; }

  protected:
    const QImage& ShownSurface() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    CVarnelDlg& m_dlg;
    std::unique_ptr<SheetActions> m_actions;
};
