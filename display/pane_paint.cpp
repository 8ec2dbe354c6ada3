// The main window's paint of the spectrum pane, without the window.
#include "display/pane.h"

// In order:
//  1. nothing while painting is off;
//  2. the pane surface, made (in the background colour) when missing;
//  3. with a sheet: a new spectrum from the tick is drawn over it, unless the pane is fresh or the
//     sheet was asked for, in which case the bare sheet is copied in; without a sheet: the sheet is
//     built and copied in;
//  4. the window then shows m_paneSurface.
bool CSpectrumPane::OnPaint() {
    if (!m_paintEnabled) return false;
    bool fresh = false;
    if (m_paneSurface.isNull()) {
        if (!CreatePaneSurface()) return false;
        fresh = true;
    }
    if (!m_sheetSurface.isNull()) {
        if (!fresh && !m_blitSheet) {
            if (m_app.m_spectrumRunning && m_app.m_spectrumUpdated) {
                m_app.m_spectrumUpdated = 0;
                if (!m_frozen) DrawSpectrum();
            }
        } else {
            CopySheetToPane();
            m_blitSheet = false;
            if (m_frozen) RedrawShown();
        }
    } else {
        if (!BuildSheet()) return false;
        CopySheetToPane();
        m_blitSheet = false;
        if (m_frozen) RedrawShown();
    }
    m_paintEnabled = true;
    return true;
}

bool CSpectrumPane::SavePanePng(const QString& path) {
    if (m_paneSurface.isNull() && !CreatePaneSurface()) return false;
    if (m_sheetSurface.isNull() && !BuildSheet()) return false;
    // What has been drawn already is drawn again; only a pane that has drawn nothing takes the engine's.
    if (m_shown.Count() > 0)
        RedrawShown();
    else
        DrawSpectrum();
    m_blitSheet = false;
    return m_paneSurface.save(path, "PNG");
}
