#pragma once
// The scope panel: a top-level window (no Qt parent) that shows the triggered waveform of the analysed
// signal over its graticule, with a time-base slider, an inverted gain slider (0 at the top) and the
// interpolation box. The main window opens it (CVarnelDlg::OnScope); the acquisition tick fills its
// samples and asks for its paints through the main window.
//
// Every member function runs on the GUI thread.
#include <QDialog>

#include "display/scope_view.h"
#include "ui/changed_pixels_widget.h"

class CVarnelDlg;
class HelpRelay;
class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QSlider;
class QWidget;

class CScope : public QDialog, public CScopeView {
  public:
    // The panel of app, made for the main window parent (which is not its Qt parent); not shown yet.
    CScope(CVarnelApp& app, CVarnelDlg* parent);
    ~CScope() override;

    // Settings from the preferences, the sliders and the box, the layout of the trace area; then the
    // panel takes samples (m_scopeActive). 1.
    int OnInitDialog();
    // Composes the picture (under the scope-sample lock) and shows it at once; nothing while the
    // panel is minimised. Asked for by the tick, the sliders, OnRestore and RefreshScope.
    void OnPaint();
    // Brought to the front, restored from minimised, the graticule rebuilt; 0, or -1 without a panel.
    int OnRestore();

    void OnTimeBaseSlider();
    void OnGainSlider();
    void OnInterpolation();
    void OnHelpMode();

    // The close sequence, once whichever way the panel closes: the tick is cut off (the tick host lets
    // the panel go and m_scopeActive is cleared, under the lock), help mode ends when it is on, the window
    // hides. The caller then deletes the panel (its own close paths later, from the event loop).
    void CloseScope();

    bool TraceAllowed() const override;

    QSlider* m_timeBaseSlider = nullptr;
    QSlider* m_gainSlider = nullptr;
    QCheckBox* m_interpolationBox = nullptr;
    QAbstractButton* m_helpButton = nullptr;
    QAbstractButton* m_closeButton = nullptr;
    QGroupBox* m_group = nullptr;
    ChangedPixelsWidget* m_area = nullptr;  // the trace area, 1145
    HelpRelay* m_helpRelay = nullptr;       // the help table and tooltip, from the initialisation on
    CVarnelDlg* m_pParent = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    int ReadPosition(const char* name, int defaultPosition, int count);
    void BuildHelpTable();
    void LayoutTraceArea();
    void CloseFromPanel();

    bool m_closed = false;
};
