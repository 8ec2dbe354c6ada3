// The spectrum display's switch and the display boxes.
#include <QAbstractButton>

#include "core/stored_values.h"
#include "res/control_ids.h"
#include "ui/sheet_widget.h"
#include "ui/varnel_dlg.h"

void CVarnelDlg::StartSpectrumDisplay() {
    Control(kIdStartSpectrum)->setEnabled(true);
    Button(kIdStartSpectrum)->setText("Stop Spectrum");
    SetChecked(kIdStartSpectrum, true);
    m_app.m_wave.ResetDecimators();
    m_app.m_spectrumRunning = 1;
    m_pane.m_floorRestart = true;
}

// The last spectrum stays on the sheet.
void CVarnelDlg::StopSpectrumDisplay() {
    m_app.m_spectrumRunning = 0;
    m_pane.DrawSpectrum();
    Button(kIdStartSpectrum)->setText("Start Spectrum");
    SetChecked(kIdStartSpectrum, false);
    m_app.m_spectrumUpdated = 0;
    // The pane is redrawn above before this asks the sheet to repaint; a stop is also accepted
    // while there is no sheet.
    if (m_sheet != nullptr) m_sheet->update();
}

// The box is stored as 0 or 1; OnInitDialog reads it back, taking 1 when nothing is stored.
void CVarnelDlg::OnDynNoiseFloor() {
    m_pane.m_dynNoiseFloor = Button(kIdDynNoiseFloor)->isChecked() ? 1 : 0;
    m_app.m_preferences.WriteInt(stored_key::kDynNoiseFloor, m_pane.m_dynNoiseFloor);
    m_pane.m_floorRestart = true;
    m_pane.BuildNoiseKernel();
}

// OnInitDialog reads this stored value back only when the dynamic noise-floor box is hidden; with
// that box shown it turns linear amplitude off.
void CVarnelDlg::OnLinearAmp() {
    m_app.m_linearAmp = Button(kIdLinearAmp)->isChecked() ? 1 : 0;
    m_app.m_preferences.WriteInt(stored_key::kLinearAmp, m_app.m_linearAmp);
    m_pane.m_floorRestart = true;
    RedrawSheet();
}
