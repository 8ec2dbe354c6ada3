/*
 * Passes the output device and the analyser's display between the main window and the generator
 * panel. OpenPanel creates the panel and readies the output, RunGenerator and HaltGenerator start
 * and stop the sound, and OnGeneratorClosed gives the display back. m_panel marks the open panel:
 * it is set when the panel opens and cleared at closing, while the closed object may still await
 * deletion.
 */
#include "ui/generator_control.h"

#include <QApplication>

#include "core/analysis_control.h"
#include "core/app.h"
#include "ui/gen_dlg.h"
#include "ui/varnel_dlg.h"

namespace {

constexpr char kGeneratorTitle[] = "Spectrum of the Audio Generator";

}  // namespace

GeneratorControl::GeneratorControl(CVarnelDlg& window) : m_window(window), m_app(window.m_app) {}

GeneratorControl::~GeneratorControl() {
    // A closed panel is no longer in m_panel, so it has to be found among the top-level windows.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* panel = dynamic_cast<CGenDlg*>(widget)) panel->ForgetControl(this);
}

bool GeneratorControl::On() const {
    return m_app.m_genRunning || m_app.m_genActive;
}

void GeneratorControl::OpenPanel() {
    if (m_panel != nullptr) {
        m_panel->BringToFront();
        return;
    }
    m_window.CloseSources(m_app.m_transport.LoopMode());  // a loop keeps the input
    // m_panel is set before StartGeneratorOutput, whose RefreshToneScales reaches the panel
    // through it.
    m_panel = new CGenDlg(m_app, this);
    m_panel->OnInitDialog();
    m_panel->show();
    StartGeneratorOutput();
}

void GeneratorControl::StartGeneratorOutput() {
    m_window.m_devices.FillOutFormatList();
    if (m_window.Report(m_app.m_transport.ReadyGenerator())) {
        RefreshToneScales();
        if (!m_app.m_wave.InputOpen()) AnalyseGenerator();
    }
    m_window.ShowTransport();
}

void GeneratorControl::RefreshToneScales() {
    if (m_panel != nullptr) m_panel->RefreshAllToneScales();
}

void GeneratorControl::ShowRunState(const TransportLook& look) {
    if (m_panel != nullptr) m_panel->ShowRunState(look);
}

void GeneratorControl::AnalyseGenerator() {
    m_window.m_display.m_reqStartSpectrum = false;
    // The run stops before the transform is set up again and the display restarted.
    analysis::StopSpectrumRun(m_app);
    m_window.m_settings.FillRangeList(m_app.m_sampleRate);
    analysis::SetUpTransform(m_app);
    m_window.m_display.StartSheetDisplay();
    m_window.m_display.RedrawSheet();
    m_window.m_display.SetGroupTitle(kGeneratorTitle);
    m_window.RefreshScope();
}

// In the loop mode an open input stays open and analysed while the generator plays.
bool GeneratorControl::RunGenerator() {
    // Loop mode without an open input counts as no loop, so the generator itself is then analysed.
    const bool loop = m_app.m_transport.LoopMode() && m_app.m_wave.InputOpen();
    m_window.CloseSources(loop);
    const bool started = m_window.Report(m_app.m_transport.StartGenerator());
    if (started) {
        RefreshToneScales();
        if (!loop) AnalyseGenerator();
    }
    m_window.ShowTransport();
    return started;
}

// In a loop the input stays analysed under its own title: only the generator goes quiet.
void GeneratorControl::HaltGenerator() {
    const bool inputAnalysed = m_app.m_wave.InputOpen();
    m_app.m_transport.StopGenerator();
    if (!inputAnalysed) {
        m_window.m_display.ResetAfterGeneratorStop();
        m_window.m_display.SetGroupTitle("Spectrum");
    }
    m_window.ShowTransport();
}

void GeneratorControl::OnGeneratorClosed(const CGenDlg* panel) {
    // On() reads the run flags, so it is asked before ReleaseGenerator can change them.
    const bool analysed = On() && !m_app.m_wave.InputOpen();
    m_app.m_transport.ReleaseGenerator();
    if (analysed)
        m_window.m_display.EmptySpectrum();
    else
        m_window.m_display.FlushRepaint();
    m_window.ShowTransport();
    // With m_panel cleared, the panel's destructor calling PanelDestroyed finds no match and does
    // not release the generator a second time.
    if (panel == m_panel) m_panel = nullptr;
}

void GeneratorControl::PanelDestroyed(const CGenDlg* panel) {
    if (panel != m_panel) return;
    m_panel = nullptr;
    m_app.m_transport.ReleaseGenerator();
}

void GeneratorControl::StopLamp() {
    if (m_panel != nullptr) m_panel->KillSaturationTimer();
}

// The panel goes with the window: its close sequence now, the object at once (the event loop that
// would delete it later is ending).
void GeneratorControl::ClosePanel() {
    // The local pointer is needed: ClosePanel leads to OnGeneratorClosed, which clears m_panel.
    // The direct delete can follow the deleteLater already posted, since Qt drops an object's
    // pending events when it is destroyed.
    if (CGenDlg* panel = m_panel) {
        panel->ClosePanel();
        delete panel;
    }
}
