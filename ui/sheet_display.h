#pragma once
// The spectrum display of the analyser window: the spectrum pane shown on the sheet, the group box's
// title above it, the Start/Stop Spectrum switch and the two display boxes (dynamic noise floor,
// linear amplitude). It runs the paints the tick asks for and the sheet's rebuilds after a change.
//
// Every member function runs on the GUI thread.
#include <QPoint>
#include <QString>

#include "display/pane_damage.h"

class CSpectrumPane;
class CVarnelApp;
class CVarnelDlg;

class SheetDisplay {
  public:
    explicit SheetDisplay(CVarnelDlg& window);
    SheetDisplay(const SheetDisplay&) = delete;
    SheetDisplay& operator=(const SheetDisplay&) = delete;

    // The two display boxes' handlers answer what the user clicked.
    void ConnectHandlers();

    // ---- The display's switch ----
    void StartSheetDisplay();
    // The last spectrum stays on the sheet.
    void StopSheetDisplay();
    // Everything drawn forgotten, the display off and the transform set up for the current window and
    // length, as in a new window.
    void ResetAnalysisDisplay();
    // After the generator stops: the analyser starts again from nothing, and the sheet shows it at once.
    void ResetAfterGeneratorStop();
    // The analyser loses its source: empty sheet, display off, plain title.
    void EmptySpectrum();
    void SetGroupTitle(const QString& title);

    // ---- Paints ----
    // Drops the cached sheet and repaints the pane at once.
    void RedrawSheet();
    // Brings the pane surface up to date and shows it: the spectrum paint.
    void PaintPane();
    // Rebuilds the sheet and shows it before returning.
    void FlushRepaint();
    // A press on the sheet at pane coordinates: picks a zoom factor in the linear amplitude scale; true
    // when it fell on a zoom button.
    bool OnSheetPress(QPoint panePos);

    // ---- Handlers ----
    void OnDynNoiseFloor();
    void OnLinearAmp();

    // The spectrum display a suspend stopped, started again when the streams restart.
    bool m_reqStartSpectrum = false;

  private:
    CVarnelDlg& m_window;
    PaneDamage m_changed;       // what the last paint changed on the pane surface
    bool m_sheetStale = false;  // a change was dropped while the window was not shown
    CVarnelApp& m_app;
    CSpectrumPane& m_pane;
};
