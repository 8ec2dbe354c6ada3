// Stopping the streams round a change, and the spectrum display's switch and display boxes.
#include <QAbstractButton>

#include "res/control_ids.h"
#include "ui/sheet_widget.h"
#include "ui/varnel_dlg.h"

// Remembers in the request flags what runs, then stops it: capture, output (when it is released),
// the spectrum display and the recording.
void CVarnelDlg::SuspendStreams(bool releaseOutput) {
    CWave& wave = m_app.m_wave;
    m_reqStartSpectrum = m_reqOpenOutput = m_reqOpenInput = m_reqPause = false;
    m_reqOpenInput = wave.InputOpen();
    m_reqOpenOutput = releaseOutput && wave.OutputOpen();
    m_reqPause = wave.m_paused != 0 && wave.OutputOpen();
    if (wave.m_hInThread.joinable()) wave.StopInputThread();
    if (releaseOutput) {
        if (wave.m_hOutThread.joinable()) wave.StopOutputThread();
        if (wave.OutputOpen()) wave.CloseOutput();
    }
    wave.m_streaming = 0;
    if (m_app.m_spectrumRunning) {
        StopSpectrumDisplay();
        m_reqStartSpectrum = true;
    }
    Button(kIdPlay)->setText("Play");
    SetChecked(kIdPlay, false);
    Button(kIdRecord)->setText("Record");
    SetChecked(kIdRecord, false);
    wave.m_recording = 0;
    wave.FinishWavFile();
}

void CVarnelDlg::StartSpectrumDisplay() {
    Control(kIdStartSpectrum)->setEnabled(true);
    Button(kIdStartSpectrum)->setText("Stop Spectrum");
    SetChecked(kIdStartSpectrum, true);
    m_app.m_wave.ResetDecimators();
    m_app.m_spectrumRunning = 1;
    m_floorRestart = true;
}

// The last spectrum stays on the sheet.
void CVarnelDlg::StopSpectrumDisplay() {
    m_app.m_spectrumRunning = 0;
    DrawSpectrum();
    Button(kIdStartSpectrum)->setText("Start Spectrum");
    SetChecked(kIdStartSpectrum, false);
    m_app.m_spectrumUpdated = 0;
    if (m_sheet != nullptr) m_sheet->update();
}

void CVarnelDlg::OnDynNoiseFloor() {
    m_dynNoiseFloor = Button(kIdDynNoiseFloor)->isChecked() ? 1 : 0;
    m_app.m_preferences.WriteInt("DynNoiseFloor", m_dynNoiseFloor);
    m_floorRestart = true;
    BuildNoiseKernel();
}

void CVarnelDlg::OnLinearAmp() {
    m_app.m_linearAmp = Button(kIdLinearAmp)->isChecked() ? 1 : 0;
    m_app.m_preferences.WriteInt("LinearAmp", m_app.m_linearAmp);
    m_floorRestart = true;
    RedrawSheet();
}
