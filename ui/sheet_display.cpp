#include "ui/sheet_display.h"

#include <QAbstractButton>
#include <QGroupBox>

#include "core/analysis_control.h"
#include "core/stored_values.h"
#include "res/control_ids.h"
#include "ui/handler_wiring.h"
#include "ui/sheet_menu.h"
#include "ui/sheet_widget.h"
#include "ui/varnel_dlg.h"

SheetDisplay::SheetDisplay(CVarnelDlg& window)
    : m_window(window), m_app(window.m_app), m_pane(window.m_pane) {}

void SheetDisplay::ConnectHandlers() {
    OnClicked(m_window.Button(kIdDynNoiseFloor), &m_window, this, &SheetDisplay::OnDynNoiseFloor);
    OnClicked(m_window.Button(kIdLinearAmp), &m_window, this, &SheetDisplay::OnLinearAmp);
}

void SheetDisplay::StartSheetDisplay() {
    m_window.Control(kIdStartSpectrum)->setEnabled(true);
    m_window.Button(kIdStartSpectrum)->setText("Stop Spectrum");
    m_window.SetChecked(kIdStartSpectrum, true);
    analysis::StartSpectrumRun(m_app);
    m_pane.m_floorRestart = true;
}

// The last spectrum stays on the sheet.
void SheetDisplay::StopSheetDisplay() {
    analysis::StopSpectrumRun(m_app);
    m_pane.DrawSpectrum();
    m_window.Button(kIdStartSpectrum)->setText("Start Spectrum");
    m_window.SetChecked(kIdStartSpectrum, false);
    if (m_window.m_sheet != nullptr) m_window.m_sheet->update();
}

void SheetDisplay::ResetAnalysisDisplay() {
    analysis::StopSpectrumRun(m_app);
    m_reqStartSpectrum = false;
    m_pane.ResetDisplay();
    analysis::SetUpTransform(m_app);
}

// Stop: the analyser starts again from nothing, for the current window and length.
void SheetDisplay::ResetAfterGeneratorStop() {
    m_pane.m_sheetSurface = QImage();
    analysis::DropPendingSpectrum(m_app);
    m_pane.ClearDisplayState();
    analysis::SetUpTransform(m_app);
    m_app.m_wave.ResetDecimators();
    m_pane.m_blitSheet = true;
    analysis::DropPendingSpectrum(m_app);
    FlushRepaint();
}

// Nothing feeds the analyser any more: the sheet is emptied, the spectrum display switched off and
// the title put back, so no last spectrum stays on the screen as if live.
void SheetDisplay::EmptySpectrum() {
    analysis::StopSpectrumRun(m_app);
    m_pane.m_labelsShown = 0;
    m_reqStartSpectrum = false;
    SetGroupTitle("Spectrum");
    ResetAfterGeneratorStop();
    m_window.ShowTransport();
}

void SheetDisplay::SetGroupTitle(const QString& title) {
    m_window.m_group->setTitle(title);
}

void SheetDisplay::RedrawSheet() {
    m_pane.m_sheetSurface = QImage();
    PaintPane();
}

// The spectrum paint: the pane surface is brought up to date (a new spectrum drawn, or the sheet
// rebuilt) and only what changed on it is repainted, at once. A window that is not shown drops the
// change and repaints the whole sheet when it shows again.
void SheetDisplay::PaintPane() {
    if (!m_pane.OnPaint()) return;
    SheetWidget* sheet = m_window.m_sheet;
    if (sheet != nullptr) sheet->Actions().RefreshReadout();
    m_pane.TakeChanged(m_changed);
    if (sheet == nullptr) return;
    if (!sheet->isVisible() || m_window.isMinimized()) {
        m_sheetStale = m_sheetStale || !m_changed.Empty();
        return;
    }
    if (m_sheetStale) {
        m_sheetStale = false;
        sheet->repaint();
        return;
    }
    if (!m_changed.Empty()) sheet->RepaintChanged(m_changed);
}

// The pending paints finish before the caller goes on: the sheet is rebuilt and shown at once.
void SheetDisplay::FlushRepaint() {
    if (m_window.m_ended) return;
    RedrawSheet();
    if (m_window.m_sheet != nullptr) m_window.m_sheet->update();
}

// A zoom button picks the amplitude zoom of the linear scale; the sheet is rebuilt for it. True when the
// press lies on a zoom button (the current zoom's included).
bool SheetDisplay::OnSheetPress(QPoint panePos) {
    if (!m_app.m_linearAmp) return false;
    const int zoom = m_pane.ZoomButtonAt(panePos);
    if (zoom < 0) return false;
    if (m_pane.SelectZoom(zoom))
        QMetaObject::invokeMethod(
            &m_window, [this] { PaintPane(); }, Qt::QueuedConnection);
    return true;
}

void SheetDisplay::OnDynNoiseFloor() {
    m_pane.m_dynNoiseFloor = m_window.Button(kIdDynNoiseFloor)->isChecked() ? 1 : 0;
    m_app.m_preferences.WriteInt(stored_key::kDynNoiseFloor, m_pane.m_dynNoiseFloor);
    m_pane.m_floorRestart = true;
    m_pane.BuildNoiseKernel();
}

void SheetDisplay::OnLinearAmp() {
    analysis::SetLinearAmplitude(m_app, m_window.Button(kIdLinearAmp)->isChecked());
    m_app.m_preferences.WriteInt(stored_key::kLinearAmp, m_app.m_linearAmp);
    m_pane.m_floorRestart = true;
    RedrawSheet();
}
