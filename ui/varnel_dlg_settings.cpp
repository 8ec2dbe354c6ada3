// The analysis settings on the analyser window's side: the settings initialisation's order (the
// settings column owns the lists themselves).
#include "ui/scope.h"
#include "ui/varnel_dlg.h"

// The input device comes before the high-pass list, whose filter takes the analysed rate.
void CVarnelDlg::OnSettingsInit() {
    m_settings.FillAnalysisLists();
    m_devices.InitInputDevices();
    m_settings.FillHighPassList();
    m_devices.InitOutputDevices();
}

// The scope panel comes later; while there is none there is nothing to refresh.
void CVarnelDlg::RefreshScope() {
    if (CScope* scope = m_tickHost.Scope()) {
        scope->m_rebuildGraticule = true;
        scope->OnPaint();
    }
}
