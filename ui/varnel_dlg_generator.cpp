// The generator on the analyser window's side: the Generator button, and what the window shows when
// the generator stops or its panel goes (ui/generator_control.h runs the generator itself).
#include "ui/sheet_widget.h"
#include "ui/varnel_dlg.h"

void CVarnelDlg::OnGenerator() {
    m_generator.OpenPanel();
}

void CVarnelDlg::CloseSources(bool keepInput) {
    if (m_app.m_wave.InputOpen() && !keepInput) CloseAudioInput();
    CloseInputFile();
}

// Stop: the analyser starts again from nothing, for the current window and length.
void CVarnelDlg::ResetAfterGeneratorStop() {
    m_pane.m_sheetSurface = QImage();
    m_app.m_spectrumUpdated = 0;
    m_pane.ClearDisplayState();
    m_app.m_fft.ComputeWindow(m_app.m_windowType, m_app.m_fftLength);
    m_app.m_fft.Setup(m_app.m_fftLength);
    m_app.m_wave.ResetDecimators();
    m_pane.m_blitSheet = true;
    m_app.m_spectrumUpdated = 0;
    FlushRepaint();
}

// Nothing feeds the analyser any more: the sheet is emptied, the spectrum display switched off and
// the title put back, so no last spectrum stays on the screen as if live.
void CVarnelDlg::EmptySpectrum() {
    m_app.m_spectrumRunning = 0;
    m_pane.m_labelsShown = 0;
    m_reqStartSpectrum = false;
    SetGroupTitle("Spectrum");
    ResetAfterGeneratorStop();
    ShowTransport();
}

// The pending paints finish before the caller goes on: the sheet is rebuilt and shown at once.
void CVarnelDlg::FlushRepaint() {
    if (m_ended) return;
    RedrawSheet();
    if (m_sheet != nullptr) m_sheet->update();
}
