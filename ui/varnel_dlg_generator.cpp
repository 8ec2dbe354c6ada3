// The generator's run control on the main window's side: the Generator button hands the output
// device to the generator and opens its panel; Start, Stop and the panel's close come back here to
// switch the analyser to the generator's signal and back. The transport does the hand-over.
#include <QAbstractButton>

#include "res/control_ids.h"
#include "ui/gen_dlg.h"
#include "ui/sheet_widget.h"
#include "ui/varnel_dlg.h"

namespace {

constexpr char kGeneratorTitle[] = "Spectrum of the Audio Generator";

}  // namespace

void CVarnelDlg::OnGenerator() {
    if (m_app.m_pGenDlg != nullptr) {
        m_app.m_pGenDlg->BringToFront();
        return;
    }
    if (m_app.m_wave.InputOpen() && !m_app.m_transport.LoopMode()) CloseAudioInput();  // a loop keeps it
    CloseInputFile();
    auto* panel = new CGenDlg(m_app, this);
    m_app.m_pGenDlg = panel;
    panel->OnInitDialog();
    panel->show();
    StartGeneratorOutput();
}

// The generator takes the output device in the chosen output format (Ready) and the analyser
// follows it. A device that refuses leaves it Ready without a device; Start tries again.
void CVarnelDlg::StartGeneratorOutput() {
    FillOutFormatList();
    if (Report(m_app.m_transport.ReadyGenerator())) {
        if (m_app.m_pGenDlg != nullptr) m_app.m_pGenDlg->RefreshAllToneScales();
        if (!m_app.m_wave.InputOpen()) AnalyseGenerator();
    }
    ShowTransport();
}

// The analyser shows the generator's own signal, at the output format.
void CVarnelDlg::AnalyseGenerator() {
    m_reqStartSpectrum = false;
    m_app.m_spectrumRunning = 0;
    FillRangeList(m_app.m_sampleRate);
    m_app.m_fft.ComputeWindow(m_app.m_windowType, m_app.m_fftLength);
    m_app.m_fft.Setup(m_app.m_fftLength);
    StartSpectrumDisplay();
    RedrawSheet();
    SetGroupTitle(kGeneratorTitle);
    RefreshScope();
}

// The panel's Start: the input (unless the loop keeps it) and the file give way, the generator plays
// and is analysed (in a loop the input stays analysed). False when the device refused (its message
// was shown; the panel may have closed meanwhile).
bool CVarnelDlg::RunGenerator() {
    const bool loop = m_app.m_transport.LoopMode() && m_app.m_wave.InputOpen();  // the input stays analysed
    if (m_app.m_wave.InputOpen() && !loop) CloseAudioInput();
    CloseInputFile();
    const bool started = Report(m_app.m_transport.StartGenerator());
    if (started) {
        if (m_app.m_pGenDlg != nullptr) m_app.m_pGenDlg->RefreshAllToneScales();
        if (!loop) AnalyseGenerator();
    }
    ShowTransport();
    return started;
}

// The panel's Stop: the synthesis goes quiet, the analyser starts again from nothing.
void CVarnelDlg::HaltGenerator() {
    m_app.m_transport.StopGenerator();
    ResetAfterGeneratorStop();
    SetGroupTitle("Spectrum");
    ShowTransport();
}

// Stop: the analyser starts again from nothing, for the current window and length.
void CVarnelDlg::ResetAfterGeneratorStop() {
    m_sheetSurface = QImage();
    m_app.m_spectrumUpdated = 0;
    ClearDisplayState();
    m_app.m_fft.ComputeWindow(m_app.m_windowType, m_app.m_fftLength);
    m_app.m_fft.Setup(m_app.m_fftLength);
    m_app.m_wave.ResetDecimators();
    m_blitSheet = true;
    m_app.m_spectrumUpdated = 0;
    FlushRepaint();
}

// Nothing feeds the analyser any more: the sheet is emptied, the spectrum display switched off and
// the title put back, so no last spectrum stays on the screen as if live.
void CVarnelDlg::EmptySpectrum() {
    m_app.m_spectrumRunning = 0;
    m_labelsShown = 0;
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

// The panel closed: the output stays open, the analyser and Record return to the main window.
void CVarnelDlg::OnGeneratorClosed() {
    const bool analysed = GeneratorOn() && !m_app.m_wave.InputOpen();
    m_app.m_transport.ReleaseGenerator();
    if (analysed)
        EmptySpectrum();
    else
        FlushRepaint();
    ShowTransport();
}
