#pragma once
// The spectrum sheet on screen (control 1001): shows the pane surface the window keeps up to date and
// hands presses on it to the window. It paints nothing of its own, so a repaint copies the areas asked
// for.
#include <QWidget>

class CVarnelDlg;

class SheetWidget : public QWidget {
  public:
    SheetWidget(CVarnelDlg& dlg, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    CVarnelDlg& m_dlg;
};
